# vexo_add_area(<target> [QML_URI <uri>] LIBS <libs...>)
# One static library per folder of sources. Every .cpp/.h below the calling
# folder (except a qml/ subfolder) is a source; every .qml in qml/ belongs to
# the area's QML module when QML_URI is given.
function(vexo_add_area target)
  cmake_parse_arguments(A "" "QML_URI" "LIBS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # One implementation per system: foo_win.cpp builds on Windows only,
  # foo_posix.cpp everywhere else.
  if(WIN32)
    list(FILTER _srcs EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER _srcs EXCLUDE REGEX "_win\\.cpp$")
  endif()
  if(A_QML_URI)
    file(GLOB_RECURSE _qml CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/qml/*.qml ${CMAKE_CURRENT_SOURCE_DIR}/qml/*.js)
    qt_add_library(${target} STATIC)
    qt_add_qml_module(${target}
      URI ${A_QML_URI}
      VERSION 1.0
      RESOURCE_PREFIX /qt/qml
      SOURCES ${_srcs}
      QML_FILES ${_qml}
      NO_PLUGIN_OPTIONAL)
  else()
    add_library(${target} STATIC ${_srcs})
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${A_LIBS})
endfunction()

# vexo_add_test(<name> SOURCES <files...> LIBS <libs...> [GUI])
# A Qt Test executable registered with CTest. GUI tests run under xvfb-run
# with the OpenGL scene graph on Mesa's software rasteriser.
function(vexo_add_test name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test vexo_test_support ${T_LIBS})
  target_compile_definitions(${name} PRIVATE VEXO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  if(T_GUI)
    add_test(NAME ${name}
      COMMAND xvfb-run -a -s "-screen 0 1920x1080x24" $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "QSG_RHI_BACKEND=opengl;LIBGL_ALWAYS_SOFTWARE=1;QT_QUICK_BACKEND=;QT_QPA_PLATFORM=xcb")
  else()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
  if(VEXO_SANITIZERS)
    # Any report fails the test; leaks in third-party libraries are listed in
    # tests/sanitizers/lsan.supp. GUI tests run without the leak check: Mesa's
    # GLX driver is unloaded before the check at exit, so its blocks cannot be
    # named, let alone suppressed (the same tests pass it on the offscreen
    # platform and with the software scene graph).
    if(T_GUI)
      set(_leaks 0)
    else()
      set(_leaks 1)
    endif()
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "ASAN_OPTIONS=detect_leaks=${_leaks}"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  if(T_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endif()
endfunction()
