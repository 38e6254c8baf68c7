# Makes the locales that the tests run in, in LOCALE_DIR (the tests' LOCPATH),
# for each one this system does not have already, so that no test depends on
# what the machine happens to have generated.
#   cmake -DLOCALE_DIR=dir -DSTAMP=file -P make_locales.cmake
# GB18030 takes localedef some seconds: its character map is large.
set(wanted "en_US ISO-8859-1 en_US.ISO-8859-1" "ru_RU KOI8-R ru_RU.KOI8-R"
           "ja_JP EUC-JP ja_JP.EUC-JP" "zh_CN GB18030 zh_CN.GB18030" "zh_TW BIG5 zh_TW.BIG5")

execute_process(COMMAND locale -a OUTPUT_VARIABLE present RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  set(present "")
endif()
# `locale -a` writes "ru_RU.koi8r": the charset in lower case, without '-'.
string(TOLOWER "${present}" present)
string(REPLACE "-" "" present "${present}")

file(MAKE_DIRECTORY "${LOCALE_DIR}")
foreach(entry IN LISTS wanted)
  separate_arguments(fields UNIX_COMMAND "${entry}")
  list(GET fields 0 source)
  list(GET fields 1 charset)
  list(GET fields 2 name)
  string(TOLOWER "${name}" listed_name)
  string(REPLACE "-" "" listed_name "${listed_name}")
  if(present MATCHES "(^|\n)${listed_name}(\n|$)")
    continue()
  endif()
  execute_process(COMMAND localedef -i ${source} -f ${charset} "${LOCALE_DIR}/${name}"
                  RESULT_VARIABLE made)
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "localedef could not make ${name} (the locales package holds its sources)")
  endif()
endforeach()
file(TOUCH "${STAMP}")
