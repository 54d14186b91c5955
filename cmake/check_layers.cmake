# Fails the build when a file includes a header of a layer above its own, or when the core
# includes Qt. Layers, lowest first: platform, engine, inputs, pipeline, then messages (the words)
# and translations (their catalogues, through Qt); the front ends (cli, ui) stand on all of them
# but not on each other; the plug-ins see only the plug-in ABI header. libjpeg stays inside the
# engine: only engine/jpeg/ and the engine's own sources include it or the adapters there, never a
# public engine header or a layer above.
#   cmake -DSOURCE_DIR=... -DSTAMP=... -P check_layers.cmake

cmake_minimum_required(VERSION 3.22)

set(allowed_platform platform)
set(allowed_engine platform engine)
set(allowed_inputs platform engine inputs)
set(allowed_pipeline platform engine inputs pipeline)
set(allowed_messages platform engine inputs pipeline messages)
# The C API stands on the core; the programs do not use it, and it does not word anything.
set(allowed_api platform engine inputs pipeline api)
# The catalogues of the languages besides Japanese (Qt's translator), for both front ends.
set(allowed_translations platform engine inputs pipeline messages translations)
set(allowed_cli platform engine inputs pipeline messages translations cli)
set(allowed_ui platform engine inputs pipeline messages translations ui resources)
set(allowed_plugins plugins)
set(all_layers platform engine inputs pipeline messages translations api cli ui plugins)
set(core_layers platform engine inputs pipeline messages api)

set(problems "")
foreach(layer IN LISTS all_layers)
  file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${file}")
    foreach(line IN LISTS includes)
      if(line MATCHES "#[ \t]*include[ \t]*\"([a-z_]+)/")
        set(target "${CMAKE_MATCH_1}")
        if(target IN_LIST all_layers AND NOT target IN_LIST allowed_${layer})
          if(NOT (layer STREQUAL "plugins" AND line MATCHES "\"inputs/susie/spi.h\""))
            string(APPEND problems "  ${name}: ${line}\n")
          endif()
        endif()
      endif()
      if(line MATCHES "#[ \t]*include[ \t]*(<jpeglib.h>|<jerror.h>|\"engine/jpeg/)")
        if(NOT layer STREQUAL "engine" OR (name MATCHES "^engine/[a-z_]+\\.h$"))
          string(APPEND problems "  ${name}: ${line} (libjpeg stays inside the engine)\n")
        endif()
      endif()
      if(layer IN_LIST core_layers AND line MATCHES "#[ \t]*include[ \t]*<Q")
        string(APPEND problems "  ${name}: ${line} (the core does not use Qt)\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes against the layering:\n${problems}")
endif()
file(TOUCH "${STAMP}")
