# help_files.cmake: which files of the help folder ship beside the program: the pages and what they show.
function(zolvane_help_files help_dir out)
  set(found "")
  if(IS_DIRECTORY ${help_dir})
    file(GLOB_RECURSE found RELATIVE ${help_dir} LIST_DIRECTORIES false
      ${help_dir}/*.html ${help_dir}/*.htm ${help_dir}/*.css ${help_dir}/*.png ${help_dir}/*.gif
      ${help_dir}/*.jpg ${help_dir}/*.jpeg ${help_dir}/*.svg ${help_dir}/*.ico ${help_dir}/*.hlp
      ${help_dir}/*.cnt)
    list(SORT found)
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
