# Third-party libraries, all from Debian packages.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)

# mbed TLS 2.28 ships no CMake config.
find_path(MBEDTLS_INCLUDE_DIR mbedtls/aes.h REQUIRED)
find_library(MBEDCRYPTO_LIBRARY mbedcrypto REQUIRED)
add_library(mbedcrypto_dep INTERFACE)
target_include_directories(mbedcrypto_dep INTERFACE ${MBEDTLS_INCLUDE_DIR})
target_link_libraries(mbedcrypto_dep INTERFACE ${MBEDCRYPTO_LIBRARY})

pkg_check_modules(BLUEZ REQUIRED IMPORTED_TARGET bluez)
# The farms' archive (archive/): customers, visits and results in one SQLite file.
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
# The archive's SHA-256 of set files (OpenSSL's uses the processor's SHA instructions).
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
find_package(CURL REQUIRED)
find_package(Qt6 REQUIRED COMPONENTS Core DBus)
if(VQ_WINDOWS)
  find_package(Qt6 REQUIRED COMPONENTS Gui Widgets PrintSupport Test)
endif()
find_package(benchmark QUIET)

# Each library sees its own headers and those of the libraries it links, nothing else: the
# headers of its folders are linked into an include tree of its own in the build folder, so an
# include from a folder the library may not use fails to compile. Includes keep the folder
# ("link/device_link.h").
function(vq_export_headers target)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  foreach(folder ${ARGN})
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header ${headers})
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
    endforeach()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# A core library made of every .cpp of its folder (an empty folder gives a header-only target).
# FOLDER names the folder whose headers it exports when that is not the calling folder.
function(vq_core_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  if(NOT ARG_FOLDER)
    file(RELATIVE_PATH ARG_FOLDER ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
  endif()
  vq_export_headers(${name} ${ARG_FOLDER})
endfunction()

# The Qt Widgets headers most windows include, precompiled once by a target of their own and
# shared by every library of windows (they all build with the same Qt flags).
set(VQ_WINDOW_PCH <QApplication> <QCheckBox> <QComboBox> <QDialog> <QLabel> <QMenu> <QPainter> <QPushButton>
  <QRadioButton> <QScrollArea> <QScrollBar> <QTimer> <QWidget> <functional> <memory> <string> <vector>)
function(vq_window_pch target)
  if(NOT TARGET vq_window_pch)
    file(WRITE ${PROJECT_BINARY_DIR}/window_pch.cpp "// The precompiled headers of the windows.\n")
    add_library(vq_window_pch OBJECT ${PROJECT_BINARY_DIR}/window_pch.cpp)
    target_link_libraries(vq_window_pch PRIVATE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
    target_precompile_headers(vq_window_pch PRIVATE ${VQ_WINDOW_PCH})
  endif()
  target_precompile_headers(${target} REUSE_FROM vq_window_pch)
endfunction()

# A library of windows: every .cpp and .h of its folder, with moc, on Qt Widgets.
function(vq_window_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} Qt6::Core Qt6::Gui Qt6::Widgets PRIVATE ${ARG_PRIVATE})
  vq_window_pch(${name})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  vq_export_headers(${name} ${folder})
endfunction()
