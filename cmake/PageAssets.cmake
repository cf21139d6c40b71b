# Temporary stand-in: a tiny page and the icon, embedded uncompressed.
include(EmbedText)
function(lumacrest_add_page_assets target)
  lumacrest_embed_text(${target} lumacrest::stub_index_html ${PROJECT_SOURCE_DIR}/tools/stub_page/index.html)
  lumacrest_embed_text(${target} lumacrest::stub_css ${PROJECT_SOURCE_DIR}/tools/stub_page/stub.css)
  lumacrest_embed_text(${target} lumacrest::stub_app_icon ${PROJECT_SOURCE_DIR}/resources/builtin/app-icon.png)
  lumacrest_embed_text(${target} lumacrest::stub_workflows ${PROJECT_SOURCE_DIR}/resources/builtin/workflows.json)
endfunction()
