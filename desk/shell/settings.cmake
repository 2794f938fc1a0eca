# The desk's common procedures, visitor photos, identity-number unification
# and the settings windows (user accounts, mail server, card reader, ID photo,
# images folder). Included by this folder's CMakeLists.txt after calvane_shell.

set(_settings ${CMAKE_CURRENT_LIST_DIR})

target_sources(calvane_shell PRIVATE
  ${_settings}/input_filters.cpp
  ${_settings}/reader_port.cpp
  ${_settings}/lookups.cpp
  ${_settings}/combo_procedures.cpp
  ${_settings}/photo_files.cpp
  ${_settings}/id_number_unification.cpp
  ${_settings}/frm_device_setup.cpp
  ${_settings}/frm_images_setting.cpp
  ${_settings}/mail_server_setup.cpp
  ${_settings}/frm_mail_server.cpp
  ${_settings}/frm_password.cpp
  ${_settings}/frm_show_ic_pic.cpp
)
target_link_libraries(calvane_shell PUBLIC calvane_imaging)
# The ID photo window speaks to the reader object through its interface only.
target_include_directories(calvane_shell PUBLIC ${CMAKE_SOURCE_DIR}/idcard/automation)

# The default picture of a visitor without a photo, beside the program.
configure_file(${_settings}/Pelmo.jpg ${CALVANE_PROGRAM_DIR}/Pelmo.jpg COPYONLY)

add_library(calvane_shell_test_support STATIC ${_settings}/shell_test_support.cpp)
target_link_libraries(calvane_shell_test_support PUBLIC calvane_shell calvane_schema calvane_forms_testing GTest::gtest)

calvane_test(shell_procedures_test GUI
  SOURCES
    ${_settings}/input_filters_test.cpp
    ${_settings}/reader_port_test.cpp
    ${_settings}/lookups_test.cpp
    ${_settings}/combo_procedures_test.cpp
    ${_settings}/photo_files_test.cpp
    ${_settings}/id_number_unification_test.cpp
  LIBS calvane_shell_test_support)

calvane_test(shell_settings_windows_test GUI
  SOURCES
    ${_settings}/frm_device_setup_test.cpp
    ${_settings}/frm_images_setting_test.cpp
    ${_settings}/frm_mail_server_test.cpp
    ${_settings}/frm_password_test.cpp
    ${_settings}/frm_show_ic_pic_test.cpp
  LIBS calvane_shell_test_support)

calvane_test(shell_card_photo_test GUI
  SOURCES ${_settings}/frm_show_ic_pic_card_test.cpp
  LIBS calvane_shell_test_support Lectora qrtapi_test_support)
add_dependencies(shell_card_photo_test KRD45)
target_compile_definitions(shell_card_photo_test PRIVATE
  KRD45_DEMO_PROVISIONING="${CMAKE_SOURCE_DIR}/idcard/client/demo.provisioning")
