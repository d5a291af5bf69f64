# The layers' dependencies, checked when the build is configured: a library
# that must not reach another one, whether it links it directly or through
# what it links, and sources that must not include another layer's headers.
# A broken rule stops the configuration with the path that breaks it, so the
# build fails before anything compiles.
#
#   tessaly_check_layer(target FORBIDS lib... [SOURCES_IN dir INCLUDES_NOT folder...])

function(tessaly_check_layer target)
  cmake_parse_arguments(arg "" "SOURCES_IN" "FORBIDS;INCLUDES_NOT" ${ARGN})
  # Links may still be added later, from other folders: look once every
  # folder has been read.
  # (A deferred call reads its variables when it runs: the names go in as text.)
  list(JOIN arg_FORBIDS " " forbidden)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL tessaly_check_links ${target} ${forbidden})")
  if(arg_SOURCES_IN AND arg_INCLUDES_NOT)
    list(JOIN arg_INCLUDES_NOT "|" folders)
    file(GLOB_RECURSE sources ${arg_SOURCES_IN}/*.cpp ${arg_SOURCES_IN}/*.h)
    foreach(source IN LISTS sources)
      file(STRINGS ${source} hits REGEX "^[ \t]*#[ \t]*include[ \t]*\"(${folders})/")
      if(hits)
        file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${source})
        message(FATAL_ERROR "${shown} includes another layer's header: ${hits}\n"
                            "${target} may not depend on ${arg_INCLUDES_NOT}.")
      endif()
    endforeach()
  endif()
endfunction()

function(tessaly_check_links target)
  set(forbidden ${ARGN})
  list(JOIN forbidden ", " shown)
  set(queue ${target})
  set(seen ${target})
  set(via_${target} ${target})
  while(queue)
    list(POP_FRONT queue current)
    get_target_property(direct ${current} LINK_LIBRARIES)
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    foreach(dep IN LISTS direct interface)
      if(NOT dep OR dep MATCHES "-NOTFOUND$")
        continue()
      endif()
      # What a static library hands on for linking only.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(dep IN_LIST forbidden)
        message(FATAL_ERROR "${target} depends on ${dep} (${via_${current}} -> ${dep}); "
                            "it may not depend on ${shown}.")
      endif()
      if(TARGET ${dep} AND NOT dep IN_LIST seen)
        get_target_property(aliased ${dep} ALIASED_TARGET)
        list(APPEND seen ${dep})
        set(via_${dep} "${via_${current}} -> ${dep}")
        if(aliased)
          if(aliased IN_LIST forbidden)
            message(FATAL_ERROR "${target} depends on ${aliased} (${via_${dep}}); "
                                "it may not depend on ${shown}.")
          endif()
          set(via_${aliased} "${via_${dep}}")
          list(APPEND queue ${aliased})
        else()
          list(APPEND queue ${dep})
        endif()
      endif()
    endforeach()
  endwhile()
endfunction()
