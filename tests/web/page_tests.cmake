# The page in headless Chromium (Debian's chromium, driven by puppeteer-core from npm,
# installed into the build folder by the set-up test). Each test serves kira-web/ on
# 127.0.0.1 itself and stops its server and browser however it ends.
set(page_modules ${CMAKE_BINARY_DIR}/page-tests)
add_test(NAME kira_web_page_setup COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/page_setup.sh ${page_modules})
set_tests_properties(kira_web_page_setup PROPERTIES FIXTURES_SETUP kira_web_page TIMEOUT 300)
foreach(name page page_music)
  add_test(NAME kira_web_${name} COMMAND node --test ${CMAKE_CURRENT_SOURCE_DIR}/${name}_test.js)
  set_tests_properties(kira_web_${name} PROPERTIES FIXTURES_REQUIRED kira_web_page TIMEOUT 300
    ENVIRONMENT "NODE_PATH=${page_modules}/node_modules;KIRA_WEB_SITE=${CMAKE_BINARY_DIR}/kira-web")
endforeach()
