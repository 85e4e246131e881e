# The release, from one place: the latest entry of debian/changelog. Its
# version is the project's (the banner's, --version's, every package's:
# the Debian package, the tarball, the Windows and DOS zips) and its date
# is the release date (the DOS package's LSM, the copyright year) and
# SOURCE_DATE_EPOCH, the time every package's files carry, so that a
# package built twice is the same bytes. The address for bug reports is the
# project's contact, the Upstream-Contact of debian/copyright. Sets
# TAVREL_VERSION, TAVREL_RELEASE_DATE (YYYY-MM-DD), TAVREL_RELEASE_YEAR,
# TAVREL_SOURCE_DATE_EPOCH and TAVREL_BUG_ADDRESS. Included before
# project().

set(tavrel_changelog ${CMAKE_CURRENT_LIST_DIR}/../debian/changelog)
set(tavrel_copyright ${CMAKE_CURRENT_LIST_DIR}/../debian/copyright)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${tavrel_changelog} ${tavrel_copyright})
file(STRINGS ${tavrel_changelog} tavrel_changelog_lines)

# "Upstream-Contact: NAME <ADDRESS>": the address alone.
file(STRINGS ${tavrel_copyright} tavrel_contact REGEX "^Upstream-Contact: ")
if(NOT tavrel_contact MATCHES "<([^<>@ ]+@[^<> ]+)>$")
  message(FATAL_ERROR "${tavrel_copyright}: no address in its "
    "Upstream-Contact field (\"${tavrel_contact}\")")
endif()
set(TAVREL_BUG_ADDRESS ${CMAKE_MATCH_1})

# The first line: "tavrel (VERSION) DISTRIBUTION; urgency=..."; the first
# trailer line: " -- NAME <ADDRESS>  Www, DD Mmm YYYY HH:MM:SS +HHMM".
set(TAVREL_VERSION "")
set(tavrel_trailer "")
foreach(line IN LISTS tavrel_changelog_lines)
  if(TAVREL_VERSION STREQUAL "" AND line MATCHES "^tavrel \\(([0-9.]+)\\) ")
    set(TAVREL_VERSION ${CMAKE_MATCH_1})
  elseif(line MATCHES "^ -- .*>  (.*)$")
    set(tavrel_trailer ${CMAKE_MATCH_1})
    break()
  endif()
endforeach()
if(TAVREL_VERSION STREQUAL "" OR NOT tavrel_trailer MATCHES
   "^[A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
  message(FATAL_ERROR "${tavrel_changelog}: no version or date in its "
    "latest entry (\"${tavrel_trailer}\")")
endif()
set(day ${CMAKE_MATCH_1})
set(year ${CMAKE_MATCH_3})
set(hour ${CMAKE_MATCH_4})
set(minute ${CMAKE_MATCH_5})
set(second ${CMAKE_MATCH_6})
set(offset_sign ${CMAKE_MATCH_7})
set(offset_hours ${CMAKE_MATCH_8})
set(offset_minutes ${CMAKE_MATCH_9})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} month)
if(month LESS 0)
  message(FATAL_ERROR "${tavrel_changelog}: no month \"${CMAKE_MATCH_2}\"")
endif()
math(EXPR month "${month} + 1")

# The release date as the entry writes it.
string(REGEX REPLACE "^([0-9])$" "0\\1" day_text ${day})
string(REGEX REPLACE "^([0-9])$" "0\\1" month_text ${month})
set(TAVREL_RELEASE_DATE ${year}-${month_text}-${day_text})
set(TAVREL_RELEASE_YEAR ${year})

foreach(field hour minute second offset_hours offset_minutes day)
  string(REGEX REPLACE "^0([0-9])$" "\\1" ${field} ${${field}})
endforeach()
# Days since 1970-01-01 of the civil date: years counted from March, so
# that the leap day ends a year.
set(y ${year})
set(shifted_month ${month})
if(month LESS_EQUAL 2)
  math(EXPR y "${year} - 1")
  math(EXPR shifted_month "${month} + 9")
else()
  math(EXPR shifted_month "${month} - 3")
endif()
math(EXPR era "${y} / 400")
math(EXPR year_of_era "${y} - ${era} * 400")
math(EXPR day_of_year "(153 * ${shifted_month} + 2) / 5 + ${day} - 1")
math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
math(EXPR TAVREL_SOURCE_DATE_EPOCH
  "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second} ${offset_sign} -1 * (${offset_hours} * 3600 + ${offset_minutes} * 60)")
