# Object templates: the selection saved to a template file with its picture, and a template
# file inserted into a sheet. Included by the network library's CMakeLists.
target_sources(onda_network PRIVATE
    FoglioTemplate.cpp)
# The template's picture is an enhanced metafile.
target_link_libraries(onda_network PUBLIC onda_platform_metafile)
