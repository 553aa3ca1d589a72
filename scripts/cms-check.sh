#!/usr/bin/env bash
# cms-check.sh: a check made by hand, not by the test command: a WordPress site (Debian's package,
# a private MariaDB and PHP-FPM, served by a private nginx on loopback) is crawled once with wget
# --mirror --page-requisites --adjust-extension --convert-links --backup-converted. That one crawl
# gives wget's own converted copy and the copy as the server sent it; zolvane-cli converts the
# latter with the classic pass, with --extended --alias, and redirected with --copy-other-files.
# scripts/cms_check.py then opens every page of the four copies from file:// in headless Chromium
# with no network and follows their links on disk, and prints one table of the four.
#
# Installs what it needs through scripts/setup-cms.sh and builds the native zolvane-cli. Everything
# it makes lives in build/cms-check (or ZOLVANE_CMS_WORK), the database files and sockets included;
# the system's own services are not used. ZOLVANE_CMS_PORT: the loopback port (default 47820).
# ZOLVANE_CMS_POSTS: posts (default 60).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=${ZOLVANE_CMS_WORK:-$root/build/cms-check}
port=${ZOLVANE_CMS_PORT:-47820}
posts=${ZOLVANE_CMS_POSTS:-60}
site=localhost:$port        # the site's own address, its Base URL
other=127.0.0.1:$port       # the same server under another name: links of old posts use it
# Old posts also link the site as it was addressed before it had its port: the run's guide names
# that host, and the conversion takes it as the site too, as the guide says.
old=localhost
fail() { echo "cms-check: $*" >&2; exit 1; }

# --- tools ----------------------------------------------------------------------------------------
bash "$root/scripts/setup-cms.sh"
bash "$root/scripts/build.sh" native >/dev/null
fpm=$(ls /usr/sbin/php-fpm* | head -n 1)
cli=$root/build/native${ZOLVANE_BUILD_SUFFIX:-}/cli/zolvane-cli

pids=()
stop_all() { local pid; for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done; }
trap stop_all EXIT

rm -rf "$work" && mkdir -p "$work"/{db,run,nginx/temp,mirror}
# The database's password is made here, for this run only, and kept in files only its owner reads.
umask 077
password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')

# --- database -------------------------------------------------------------------------------------
mariadb-install-db --datadir="$work/db" --auth-root-authentication-method=socket >/dev/null
mariadbd --no-defaults --datadir="$work/db" --socket="$work/run/db.sock" --skip-networking \
  --pid-file="$work/run/db.pid" --user="$(id -un)" >"$work/run/db.log" 2>&1 &
pids+=($!)
for (( i = 0; i < 100; i++ )); do [ -S "$work/run/db.sock" ] && break; sleep 0.1; done
mariadb --socket="$work/run/db.sock" -u root <<EOF
CREATE DATABASE wordpress;
CREATE USER 'wordpress'@'localhost' IDENTIFIED BY '$password';
GRANT ALL ON wordpress.* TO 'wordpress'@'localhost';
EOF

# --- WordPress, PHP and the web server --------------------------------------------------------------
cp -rL /usr/share/wordpress "$work/wp"
rm -f "$work/wp/wp-config.php"
cat >"$work/wp/wp-config.php" <<EOF
<?php
define('DB_NAME', 'wordpress');
define('DB_USER', 'wordpress');
define('DB_PASSWORD', '$password');
define('DB_HOST', 'localhost:$work/run/db.sock');
// The site's address from the start: the installer would guess it without its port, and every
// picture's URL made before a change would keep the wrong one.
define('WP_HOME', 'http://$site');
define('WP_SITEURL', 'http://$site');
define('WP_CONTENT_DIR', __DIR__ . '/wp-content');
define('FS_METHOD', 'direct');
\$table_prefix = 'wp_';
if (!defined('ABSPATH')) define('ABSPATH', __DIR__ . '/');
require_once ABSPATH . 'wp-settings.php';
EOF
mkdir -p "$work/wp/wp-content/uploads" "$work/wp/wp-content/mu-plugins"
# The canonical redirect compares the request's host without its port here and answers every
# request with a redirect to itself.
echo "<?php remove_action('template_redirect', 'redirect_canonical');" >"$work/wp/wp-content/mu-plugins/no-canonical.php"
cat >"$work/run/fpm.conf" <<EOF
[global]
error_log = $work/run/fpm.log
daemonize = no
[www]
user = $(id -un)
listen = $work/run/fpm.sock
pm = static
pm.max_children = 4
catch_workers_output = yes
php_admin_value[error_log] = $work/run/php.log
EOF
"$fpm" -R -y "$work/run/fpm.conf" -F &
pids+=($!)
# The workers run as this user: the files made here are its own alone.
cat >"$work/nginx/nginx.conf" <<EOF
user $(id -un);
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 64; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  client_body_temp_path $work/nginx/temp/body;
  proxy_temp_path $work/nginx/temp/proxy;
  fastcgi_temp_path $work/nginx/temp/fastcgi;
  uwsgi_temp_path $work/nginx/temp/uwsgi;
  scgi_temp_path $work/nginx/temp/scgi;
  server {
    listen 127.0.0.1:$port;
    root $work/wp;
    index index.php;
    location / { try_files \$uri \$uri/ /index.php?\$args; }
    location ~ \.php\$ {
      include /etc/nginx/fastcgi_params;
      fastcgi_param SCRIPT_FILENAME \$document_root\$fastcgi_script_name;
      fastcgi_pass unix:$work/run/fpm.sock;
    }
  }
}
EOF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' &
pids+=($!)
for (( i = 0; i < 100; i++ )); do wget -q -O /dev/null "http://$site/wp-admin/install.php" && break; sleep 0.2; done

# --- the site: installed, pretty permalinks, posts with pictures (srcset), a gallery, comments ------
wget -q -O "$work/run/install.html" --content-on-error --post-data "weblog_title=Zolvane+check&user_name=editor&admin_password=$password&admin_password2=$password&pw_weak=1&admin_email=editor%40example.test&blog_public=0" \
  "http://$site/wp-admin/install.php?step=2"
HTTP_HOST=$site php -d display_errors=stderr -r '
  $_SERVER["HTTP_HOST"] = getenv("HTTP_HOST");
  require "'"$work"'/wp/wp-load.php";
  require_once ABSPATH . "wp-admin/includes/image.php";
  // Through the rewrite object, so that the rules flushed below are made for this structure.
  $GLOBALS["wp_rewrite"]->set_permalink_structure("/%year%/%monthnum%/%postname%/");
  $posts = (int) "'"$posts"'";
  $images = array();
  for ($i = 0; $i < 6; $i++) {
    $im = imagecreatetruecolor(1600, 1000);
    imagefill($im, 0, 0, imagecolorallocate($im, 40 * $i, 120, 200 - 30 * $i));
    $upload = wp_upload_dir();
    $file = $upload["path"] . "/picture-$i.jpg";
    imagejpeg($im, $file);
    $id = wp_insert_attachment(array("post_mime_type" => "image/jpeg", "post_title" => "Picture $i", "post_status" => "inherit"), $file);
    wp_update_attachment_metadata($id, wp_generate_attachment_metadata($id, $file));
    $images[] = $id;
  }
  for ($p = 1; $p <= $posts; $p++) {
    $image = $images[$p % count($images)];
    $content = "<p>Post $p of the check, with a picture.</p>\n" . wp_get_attachment_image($image, "large") .
      "\n<p>Older links: <a href=\"http://'"$other"'/?p=1\">the first post</a>, <a href=\"http://'"$old"'/about/\">about</a>.</p>";
    if ($p % 5 == 0) $content .= "\n[gallery ids=\"" . implode(",", $images) . "\"]";
    $id = wp_insert_post(array("post_title" => "A slow morning number $p", "post_content" => $content,
                               "post_status" => "publish", "post_date" => sprintf("2024-%02d-%02d 10:00:00", 1 + $p % 12, 1 + $p % 28)));
    if ($p % 3 == 0) wp_insert_comment(array("comment_post_ID" => $id, "comment_content" => "A comment on $p", "comment_approved" => 1, "comment_author" => "Reader"));
  }
  wp_insert_post(array("post_title" => "About", "post_type" => "page", "post_status" => "publish", "post_content" => "<p>About the check.</p>"));
  flush_rewrite_rules();
'

# --- one crawl: wget's converted copy, and beside each file it converted the file as it came ---------
(cd "$work/mirror" && LC_ALL=C wget -o "$work/wget.log" --mirror --page-requisites --adjust-extension \
  --convert-links --backup-converted -e robots=off "http://$site/") || true
[ -d "$work/mirror/$site" ] || fail "wget made no $work/mirror/$site"
# The copies are opened with no network: the servers are done.
stop_all
pids=()

# --- converted three ways, every page opened from file://, every link followed on disk ---------------
/usr/bin/python3 "$root/scripts/cms_check.py" "$cli" "$work" "$site" "$other" "$old" | tee "$work/table.txt"
