# Runs TOLV on the example board, in a fresh copy so the committed board never changes.
#
#   cmake -DTOLV=<tolv executable> -DSOURCE=<examples/board> -DWORK=<build>/demo
#         -P examples/run_demo.cmake
#
# (the target "demo" of the top-level CMakeLists.txt runs it this way). The copy is made
# anew on every run, so the /U, /S and /W areas always start from the same FILES.BBS.

foreach(variable TOLV SOURCE WORK)
  if(NOT DEFINED ${variable} OR "${${variable}}" STREQUAL "")
    message(FATAL_ERROR "run_demo.cmake needs -D${variable}=...")
  endif()
endforeach()
if(NOT EXISTS "${TOLV}")
  message(FATAL_ERROR "No tolv executable at ${TOLV}")
endif()
if(NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "No example board at ${SOURCE}")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${SOURCE}/" DESTINATION "${WORK}")

# A checkout gives every file the same date. These are the dates the files would have
# on a board of their time, so the date column of the listing says something; the two
# files that /U adds are dated a few days before the run, so that the new-files
# listings (NEWFILES, NEWFILESANSI: the last 7 days) list them. Local time, as TOLV
# lists it.
set(file_dates
  "UPLOADS/QWKMAIL3.ZIP|1996-02-11 21:14"
  "UPLOADS/ANSIDRAW.ZIP|1996-01-28 19:02"
  "UPLOADS/MODEMDOC.ZIP|1995-12-30 08:45"
  "UPLOADS/zmodem97.zip|3 days ago"
  "UPLOADS/Lighthouse logo.gif|yesterday 20:15"
  "UTILS/PKZ204G.EXE|1993-02-01 02:04"
  "UTILS/ARJ241A.EXE|1993-07-15 02:41"
  "UTILS/LHA213.EXE|1991-07-20 02:13"
  "UTILS/DISKED15.ZIP|1994-09-03 17:30"
  "UTILS/UNDEL20.ZIP|1992-04-09 11:20"
  "GAMES/DOOM19S.ZIP|1995-02-01 01:09"
  "GAMES/WOLF3D14.ZIP|1992-09-08 01:04"
  "GAMES/ECHECS12.ZIP|1994-11-22 14:12"
  "GAMES/SOKOBAN3.ZIP|1993-05-05 10:03"
  "GAMES/MAHJONG.ZIP|1991-10-14 16:40"
  "TEXTS/README.TXT|1996-01-02 12:00"
  "TEXTS/NEWUSER.TXT|1995-06-01 12:00"
  "TEXTS/GUIDEFR.TXT|1995-06-03 12:00"
  "TEXTS/BBSLIST.TXT|1996-02-01 07:30"
  "TEXTS/HAYES.TXT|1994-03-19 12:00"
  "TEXTS/ANSI.TXT|1994-08-27 12:00")
find_program(TOUCH_PROGRAM touch)
if(TOUCH_PROGRAM)
  foreach(entry IN LISTS file_dates)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 date)
    if(NOT EXISTS "${WORK}/${name}")
      continue()
    endif()
    execute_process(COMMAND "${TOUCH_PROGRAM}" -c -d "${date}" "${WORK}/${name}"
                    RESULT_VARIABLE touched OUTPUT_QUIET ERROR_QUIET)
    if(NOT touched EQUAL 0)
      message(STATUS "Could not date ${name}; it keeps the date of the copy")
    endif()
  endforeach()
endif()

# Captured, TOLV's console is a log: no screen clearing and no progress texts in the
# middle of the build output.
message(STATUS "Running ${TOLV} in ${WORK}")
execute_process(COMMAND "${TOLV}"
                WORKING_DIRECTORY "${WORK}"
                RESULT_VARIABLE status
                OUTPUT_VARIABLE console
                ERROR_VARIABLE console)
message("${console}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "tolv ended with status ${status}")
endif()

set(plain "${WORK}/ALLFILES.TXT")
set(ansi "${WORK}/ALLFILES.ANS")
foreach(listing "${plain}" "${ansi}")
  if(NOT EXISTS "${listing}")
    message(FATAL_ERROR "tolv did not write ${listing}")
  endif()
endforeach()

# The listing is in code page 437: shown through iconv where there is one, so the
# frames and accents come out right on a UTF-8 terminal.
find_program(ICONV_PROGRAM iconv)
if(ICONV_PROGRAM)
  message("Plain listing ${plain} (code page 437, shown in UTF-8):\n")
  execute_process(COMMAND "${ICONV_PROGRAM}" -f CP437 -t UTF-8 "${plain}"
                  RESULT_VARIABLE shown)
else()
  set(shown 1)
endif()
if(NOT shown EQUAL 0)
  message("Plain listing ${plain}:\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${plain}")
endif()

if(ICONV_PROGRAM)
  set(viewer "iconv -f CP437 -t UTF-8 ${ansi}")
else()
  set(viewer "cat ${ansi}")
endif()
message("\nANSI listing: ${ansi} (view it with: ${viewer})")
message("The same listing in UTF-8: ${WORK}/ALLFILES.UTF, as a web page: ${WORK}/ALLFILES.HTM, "
        "as JSON: ${WORK}/ALLFILES.JSN")
message("The files of the last 7 days: ${WORK}/NEWFILES.TXT and ${WORK}/NEWFILES.ANS")
message("The areas' FILES.BBS after the run are in ${WORK}; the board itself is unchanged.")
