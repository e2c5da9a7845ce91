# The form test builds the main window's generated form itself, onto a plain window.
set_property(TARGET tst_confdevform APPEND PROPERTY AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/ui)
