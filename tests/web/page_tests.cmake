# The page in the three browser engines Debian has: Chromium and Firefox headless (driven
# by puppeteer-core from npm, installed into the build folder by the set-up test) and
# WebKit (WebKitWebDriver with MiniBrowser under an X server of the test's own). Each
# test serves kira-web/ on 127.0.0.1 itself and stops its server and browser however it
# ends; screenshots go to test-output/page/ in the build folder.
set(page_modules ${CMAKE_BINARY_DIR}/page-tests)
add_test(NAME kira_web_page_setup COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/page_setup.sh ${page_modules})
set_tests_properties(kira_web_page_setup PROPERTIES FIXTURES_SETUP kira_web_page TIMEOUT 300)
foreach(engine chromium firefox webkit)
  foreach(name page page_music)
    add_test(NAME kira_web_${name}_${engine} COMMAND node --test ${CMAKE_CURRENT_SOURCE_DIR}/${name}_test.js)
    set_tests_properties(kira_web_${name}_${engine} PROPERTIES FIXTURES_REQUIRED kira_web_page TIMEOUT 300
      ENVIRONMENT "NODE_PATH=${page_modules}/node_modules;KIRA_WEB_SITE=${CMAKE_BINARY_DIR}/kira-web;KIRA_BROWSER=${engine};KIRA_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output/page;KIRA_LINUX_CAPTURE=${linux_capture}")
  endforeach()
endforeach()
# The page's pace where animation frames come as fast as the browser makes them: Chromium's
# switches lift its frame-rate limit, which the other engines cannot.
add_test(NAME kira_web_page_pacing_chromium COMMAND node --test ${CMAKE_CURRENT_SOURCE_DIR}/page_pacing_test.js)
set_tests_properties(kira_web_page_pacing_chromium PROPERTIES FIXTURES_REQUIRED kira_web_page TIMEOUT 300
  ENVIRONMENT "NODE_PATH=${page_modules}/node_modules;KIRA_WEB_SITE=${CMAKE_BINARY_DIR}/kira-web;KIRA_BROWSER=chromium")
# The page's "make a video" in Chromium (Debian's Firefox ESR and WebKit have no video
# encoder), against the Linux kira-capture of KIRA_LINUX_BUILD.
if(KIRA_LINUX_BUILD)
  add_test(NAME kira_web_page_video_chromium COMMAND node --test ${CMAKE_CURRENT_SOURCE_DIR}/page_video_test.js)
  set_tests_properties(kira_web_page_video_chromium PROPERTIES FIXTURES_REQUIRED kira_web_page TIMEOUT 300
    ENVIRONMENT "NODE_PATH=${page_modules}/node_modules;KIRA_WEB_SITE=${CMAKE_BINARY_DIR}/kira-web;KIRA_BROWSER=chromium;KIRA_LINUX_CAPTURE=${KIRA_LINUX_BUILD}/kira-capture;KIRA_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output/page")
endif()
# Firefox with a sound output of its own (a PulseAudio null sink): shows in a row. It runs
# alone: with the other pages' browsers loading the machine, Firefox itself froze a tab at
# the start of its output now and then (once in about 60 shows), with the page's own
# trigger of the freeze gone.
add_test(NAME kira_web_page_sound_firefox COMMAND node --test ${CMAKE_CURRENT_SOURCE_DIR}/page_sound_test.js)
set_tests_properties(kira_web_page_sound_firefox PROPERTIES FIXTURES_REQUIRED kira_web_page TIMEOUT 300 RUN_SERIAL TRUE
  ENVIRONMENT "NODE_PATH=${page_modules}/node_modules;KIRA_WEB_SITE=${CMAKE_BINARY_DIR}/kira-web;KIRA_BROWSER=firefox")
# Listening on the page: a file given to Chromium as its microphone.
add_test(NAME kira_web_page_listen_chromium COMMAND node --test ${CMAKE_CURRENT_SOURCE_DIR}/page_listen_test.js)
set_tests_properties(kira_web_page_listen_chromium PROPERTIES FIXTURES_REQUIRED kira_web_page TIMEOUT 300
  ENVIRONMENT "NODE_PATH=${page_modules}/node_modules;KIRA_WEB_SITE=${CMAKE_BINARY_DIR}/kira-web;KIRA_BROWSER=chromium")
