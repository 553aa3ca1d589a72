#!/usr/bin/env bash
# package_width_test.sh SOURCE_DIR WORKDIR WIDTH_BITS GUI_EXE CLI_EXE MAKENSIS: the packaging script
# refuses to make an installer whose programs are not of the widths they stand for (this build's
# programs given as the other width's, or a file that is no Windows program), and leaves no package
# behind that could pass for a finished one.
set -euo pipefail
source_dir=$1 work=$2 bits=$3 gui=$4 cli=$5 makensis=$6
rm -rf "$work"
mkdir -p "$work"
printf 'not a program\n' >"$work/text.exe"
# A file with the two-letter mark and a header offset that leads past its end.
printf 'MZ' >"$work/short.exe"
head -c 58 /dev/zero >>"$work/short.exe"
printf '\377\377\0\0' >>"$work/short.exe"
if [ "$bits" = 64 ]; then other=32; else other=64; fi

status=0
# Each case: its name, the two programs given as the other width's, and the words the refusal must say.
while IFS='|' read -r name other_gui other_cli words; do
  out=$work/out-$name
  if output=$(cmake -DSOURCE_DIR="$source_dir" -DWORK_DIR="$work/stage-$name" -DOUT_DIR="$out" \
      -DGUI_EXE="$gui" -DCLI_EXE="$cli" -DWIDTH_BITS="$bits" \
      -DOTHER_GUI_EXE="$other_gui" -DOTHER_CLI_EXE="$other_cli" \
      -DVERSION=0.0 -DVERSION_QUAD=0.0.0.0 -DMAKENSIS="$makensis" \
      -DINSTALLER_NAME=setup.exe -DZIP_NAME=programs.zip \
      -P "$source_dir/packaging/build_packages.cmake" 2>&1); then
    echo "FAILED: $name: the packages were made"; status=1; continue
  fi
  # CMake wraps its messages: the words are looked for with the line breaks made blanks again.
  output=$(tr -s ' \n' '  ' <<<"$output")
  grep -qF -- "$words" <<<"$output" || { echo "FAILED: $name: the refusal does not say \"$words\": $output"; status=1; }
  if [ -d "$out" ] && [ -n "$(ls -A "$out")" ]; then
    echo "FAILED: $name: files were left in $out: $(ls -A "$out")"; status=1
  fi
done <<EOF
same_width|$gui|$cli|$gui is a $bits-bit program where the $other-bit one belongs
not_a_program|$work/text.exe|$cli|$work/text.exe is not a Windows program
header_past_end|$work/short.exe|$cli|$work/short.exe is not a 32- or 64-bit x86 Windows program
EOF
[ $status -eq 0 ] && echo "the packages are refused for programs of the wrong width"
exit $status
