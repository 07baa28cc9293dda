# cmake -DSCDOC=<scdoc> -DSOURCE=<page.1.scd> -DPAGE=<page.1> -P manual_page.cmake
# Writes the manual page PAGE from its scdoc source, and PAGE.gz as Debian installs pages (gzip -9n: no name
# and no time stamp in the archive, so the same page gives the same bytes).
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${PAGE} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${PAGE})
  message(FATAL_ERROR "scdoc could not read ${SOURCE}")
endif()
execute_process(COMMAND gzip -9n -c ${PAGE} OUTPUT_FILE ${PAGE}.gz RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${PAGE}.gz)
  message(FATAL_ERROR "gzip could not compress ${PAGE}")
endif()
