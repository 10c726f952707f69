# Sources from Debian's archive for the Windows builds, of libraries that Debian packages
# natively only. At configure time, once per build folder and version:
#   1. a private apt state under the build folder: a sources list of deb-src lines, signed
#      by Debian's keyring, for the archives this machine's apt already uses (apt-get
#      indextargets says which), its own lists and cache folders; the system's apt
#      configuration is never written;
#   2. apt-get update and apt-get source --download-only PACKAGE=VERSION with that state,
#      which checks the files against the archive's signed index;
#   3. the upstream tarball unpacked beside it.
include_guard(GLOBAL)

# Sets variable to the version of the source package that the installed binary package was
# built from: the two differ when Debian rebuilt the binary alone.
function(debian_installed_source_version package variable)
    execute_process(COMMAND dpkg-query -W -f=\${source:Version} ${package}
        OUTPUT_VARIABLE version RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR version STREQUAL "")
        message(FATAL_ERROR "${package} is not installed: run tools/install-deps")
    endif()
    set(${variable} ${version} PARENT_SCOPE)
endfunction()

# Runs a command in the download folder; on failure stops with its output after context.
function(debian_source_run name folder what context)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output
        WORKING_DIRECTORY ${folder})
    if(failed)
        message(FATAL_ERROR "${name} for mingw-w64: ${what} failed (${failed}):\n${context}${output}\n"
            "The Windows builds need ${name}'s Debian source package; check the network and apt's sources.")
    endif()
endfunction()

# debian_source(<variable> NAME <name> PACKAGE <source package> VERSION <version> FILE <path>)
# Sets variable to BUILD/PACKAGE-debian/PACKAGE-VERSION, the unpacked upstream source,
# fetching it when it lacks FILE (a path inside the source that the build needs). NAME is
# the library's name in messages.
function(debian_source variable)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "NAME;PACKAGE;VERSION;FILE" "")
    set(root ${CMAKE_BINARY_DIR}/${arg_PACKAGE}-debian)
    set(source ${root}/${arg_PACKAGE}-${arg_VERSION})
    set(${variable} ${source} PARENT_SCOPE)
    if(EXISTS ${source}/${arg_FILE})
        return()
    endif()
    message(STATUS "${arg_NAME} for mingw-w64: fetching Debian's source package ${arg_PACKAGE} ${arg_VERSION}")

    find_program(APT_GET apt-get)
    if(NOT APT_GET)
        message(FATAL_ERROR "apt-get not found: the Windows builds take ${arg_NAME}'s source from Debian's archive")
    endif()
    # Without release information: a fresh machine has no indexes yet, only its sources.
    execute_process(COMMAND ${APT_GET} indextargets --no-release-info --format "$(REPO_URI) $(RELEASE) $(COMPONENT)"
            "Identifier: Packages"
        OUTPUT_VARIABLE archives RESULT_VARIABLE failed)
    string(REGEX MATCHALL "[^\n]+" archives "${archives}")
    list(REMOVE_DUPLICATES archives)
    if(failed OR NOT archives)
        message(FATAL_ERROR "${arg_NAME} for mingw-w64: this machine's apt has no archive to take the source from")
    endif()
    set(sources "")
    foreach(archive IN LISTS archives)
        string(APPEND sources "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${archive}\n")
    endforeach()
    set(apt ${root}/apt)
    set(download ${root}/download)
    file(REMOVE_RECURSE ${apt} ${download})
    file(MAKE_DIRECTORY ${apt}/parts ${apt}/lists/partial ${apt}/cache/archives/partial ${download})
    file(WRITE ${apt}/parts/debian.list "${sources}")
    # Root's apt downloads as the _apt user, who may not write into this build folder.
    set(private
        -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=${apt}/parts
        -o Dir::State::Lists=${apt}/lists -o Dir::Cache=${apt}/cache
        -o APT::Sandbox::User=root)
    # An archive among them that serves no Debian sources fails the update, not the fetch:
    # apt-get source says whether the package was found, after the update's messages.
    execute_process(COMMAND ${APT_GET} ${private} -qq update
        OUTPUT_VARIABLE updating ERROR_VARIABLE updating RESULT_VARIABLE ignored)
    debian_source_run(${arg_NAME} ${download} "apt-get source ${arg_PACKAGE}=${arg_VERSION}" "${updating}"
        ${APT_GET} ${private} -qq source --download-only ${arg_PACKAGE}=${arg_VERSION})
    file(GLOB tarball ${download}/${arg_PACKAGE}_*.orig.tar.*)
    if(NOT tarball)
        message(FATAL_ERROR "${arg_NAME} for mingw-w64: apt-get source gave no upstream tarball in ${download}")
    endif()
    # The tarball's one folder may be named after an upstream commit; the build uses a fixed name.
    set(unpack ${root}/unpack)
    file(REMOVE_RECURSE ${unpack} ${source})
    file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${unpack})
    file(GLOB folders LIST_DIRECTORIES true ${unpack}/*)
    set(unpacked "")
    foreach(folder IN LISTS folders)
        if(EXISTS ${folder}/${arg_FILE})
            set(unpacked ${folder})
        endif()
    endforeach()
    if(NOT unpacked)
        message(FATAL_ERROR "${arg_NAME} for mingw-w64: ${tarball} holds no ${arg_FILE}")
    endif()
    file(RENAME ${unpacked} ${source})
    # The apt state served this fetch only; its indexes are most of its 20 MB.
    file(REMOVE_RECURSE ${unpack} ${apt})
endfunction()
