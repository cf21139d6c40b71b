# The page and the built-in files, compiled into the studio as one table of Brotli streams.
#
#   lumacrest_add_page_assets(<target>)
#
# Links <target> to `lumacrest_page_asset_table`, the library that defines `page_asset_table()`
# of src/shell/page_assets.h (<target> compiles page_assets.cpp itself). The first call sets the
# table up: the page is built by Vite from web/ into this build dir's own web-dist/ (never into
# web/dist, so build dirs of different modes do not share an output), then make_page_asset_table
# compresses it together with resources/builtin. The page build reruns only when a page source
# changes, the table only when the page output or a built-in file does.

get_filename_component(LUMACREST_SOURCE_SRC_DIR "${CMAKE_CURRENT_LIST_DIR}/../src" ABSOLUTE)
get_filename_component(LUMACREST_PAGE_SOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../web" ABSOLUTE)
get_filename_component(LUMACREST_BUILTIN_DIR "${CMAKE_CURRENT_LIST_DIR}/../resources/builtin" ABSOLUTE)

function(lumacrest_page_asset_table_setup)
  find_program(LUMACREST_NPM npm REQUIRED DOC "npm, which builds the page")
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BROTLI_DEC REQUIRED IMPORTED_TARGET libbrotlidec)
  if(NOT EXISTS "${LUMACREST_PAGE_SOURCE_DIR}/node_modules")
    message(FATAL_ERROR "web/node_modules is missing: run scripts/install-deps")
  endif()

  set(web "${LUMACREST_PAGE_SOURCE_DIR}")
  file(GLOB_RECURSE page_sources CONFIGURE_DEPENDS "${web}/src/*")
  file(GLOB page_configs CONFIGURE_DEPENDS "${web}/tsconfig*.json" "${web}/*.ts")
  set(page_dist "${CMAKE_BINARY_DIR}/web-dist")
  set(page_stamp "${CMAKE_BINARY_DIR}/web-dist.stamp")
  add_custom_command(
    OUTPUT "${page_stamp}"
    COMMAND "${LUMACREST_NPM}" run --silent build -- --outDir "${page_dist}" --emptyOutDir --logLevel warn
    COMMAND "${CMAKE_COMMAND}" -E touch "${page_stamp}"
    WORKING_DIRECTORY "${web}"
    DEPENDS ${page_sources} ${page_configs} "${web}/index.html" "${web}/package.json" "${web}/package-lock.json"
    COMMENT "Building the page with Vite"
    VERBATIM)

  file(GLOB_RECURSE builtin_files CONFIGURE_DEPENDS "${LUMACREST_BUILTIN_DIR}/*")
  set(table_source "${CMAKE_BINARY_DIR}/page-assets/page_asset_table.cpp")
  add_custom_command(
    OUTPUT "${table_source}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/page-assets"
    # An unchanged table keeps its time stamp, and Ninja then compiles nothing again.
    COMMAND make_page_asset_table "${page_dist}" "${LUMACREST_BUILTIN_DIR}" "${table_source}"
    DEPENDS "${page_stamp}" ${builtin_files} make_page_asset_table
    COMMENT "Compressing the page and the built-in files into the asset table"
    VERBATIM)

  add_library(lumacrest_page_asset_table STATIC "${table_source}")
  target_include_directories(lumacrest_page_asset_table PUBLIC "${LUMACREST_SOURCE_SRC_DIR}")
  target_link_libraries(lumacrest_page_asset_table PUBLIC lumacrest_util PkgConfig::BROTLI_DEC)
endfunction()

function(lumacrest_add_page_assets target)
  if(NOT TARGET lumacrest_page_asset_table)
    lumacrest_page_asset_table_setup()
  endif()
  target_link_libraries(${target} PUBLIC lumacrest_page_asset_table)
endfunction()
