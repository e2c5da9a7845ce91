# The form test builds the main window's generated form itself, onto a plain window.
set_property(TARGET tst_confdevform APPEND PROPERTY AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/ui)
# The same form at 200 % scaling, as a high-density screen shows it.
add_test(NAME tst_confdevform_scale2 COMMAND tst_confdevform)
set_tests_properties(tst_confdevform_scale2 PROPERTIES TIMEOUT 600
                     ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
