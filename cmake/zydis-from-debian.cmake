# Zydis's decoder for mingw-w64, from Debian's source package of the version that the native
# libzydis-dev has. At configure time, once per build folder:
#   1. a private apt state under the build folder: a sources list of deb-src lines, signed
#      by Debian's keyring, for the archives this machine's apt already uses (apt-get
#      indextargets says which),
#      its own lists and cache folders; the system's apt configuration is never written;
#   2. apt-get update and apt-get source --download-only zydis=VERSION with that state, which
#      checks the files against the archive's signed index;
#   3. the upstream tarball unpacked beside it. Debian's source package carries no Zycore
#      sources, so Zycore's headers come from the installed libzycore-dev; the decoder needs
#      none of Zycore's code.
# Sets ZYDIS_SOURCE_DIR and ZYCORE_INCLUDE_DIR.

set(zydis_root ${CMAKE_BINARY_DIR}/zydis-debian)
set(zydis_apt ${zydis_root}/apt)

function(zydis_require_package package variable)
    execute_process(COMMAND dpkg-query -W -f=\${Version} ${package}
        OUTPUT_VARIABLE version RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR version STREQUAL "")
        message(FATAL_ERROR "${package} is not installed: run tools/install-deps")
    endif()
    set(${variable} ${version} PARENT_SCOPE)
endfunction()

# Runs a command in the download folder; on failure stops with its output after context.
function(zydis_run what context)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output
        WORKING_DIRECTORY ${zydis_root}/download)
    if(failed)
        message(FATAL_ERROR "Zydis for mingw-w64: ${what} failed (${failed}):\n${context}${output}\n"
            "The Windows builds need Zydis's Debian source package; check the network and apt's sources.")
    endif()
endfunction()

function(zydis_fetch_source version)
    find_program(APT_GET apt-get)
    if(NOT APT_GET)
        message(FATAL_ERROR "apt-get not found: the Windows builds take Zydis's source from Debian's archive")
    endif()
    # Without release information: a fresh machine has no indexes yet, only its sources.
    execute_process(COMMAND ${APT_GET} indextargets --no-release-info --format "$(REPO_URI) $(RELEASE) $(COMPONENT)"
            "Identifier: Packages"
        OUTPUT_VARIABLE archives RESULT_VARIABLE failed)
    string(REGEX MATCHALL "[^\n]+" archives "${archives}")
    list(REMOVE_DUPLICATES archives)
    if(failed OR NOT archives)
        message(FATAL_ERROR "Zydis for mingw-w64: this machine's apt has no archive to take the source from")
    endif()
    set(sources "")
    foreach(archive IN LISTS archives)
        string(APPEND sources "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${archive}\n")
    endforeach()
    file(REMOVE_RECURSE ${zydis_apt} ${zydis_root}/download)
    file(MAKE_DIRECTORY ${zydis_apt}/parts ${zydis_apt}/lists/partial ${zydis_apt}/cache/archives/partial
        ${zydis_root}/download)
    file(WRITE ${zydis_apt}/parts/debian.list "${sources}")
    # Root's apt downloads as the _apt user, who may not write into this build folder.
    set(private
        -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts=${zydis_apt}/parts
        -o Dir::State::Lists=${zydis_apt}/lists -o Dir::Cache=${zydis_apt}/cache
        -o APT::Sandbox::User=root)
    # An archive among them that serves no Debian sources fails the update, not the fetch:
    # apt-get source says whether the package was found, after the update's messages.
    execute_process(COMMAND ${APT_GET} ${private} -qq update
        OUTPUT_VARIABLE updating ERROR_VARIABLE updating RESULT_VARIABLE ignored)
    zydis_run("apt-get source zydis=${version}" "${updating}"
        ${APT_GET} ${private} -qq source --download-only zydis=${version})
    file(GLOB tarball ${zydis_root}/download/zydis_*.orig.tar.*)
    if(NOT tarball)
        message(FATAL_ERROR "Zydis for mingw-w64: apt-get source gave no upstream tarball in ${zydis_root}/download")
    endif()
    # The tarball's one folder is named after an upstream commit; the build uses a fixed name.
    file(REMOVE_RECURSE ${zydis_root}/unpack ${ZYDIS_SOURCE_DIR})
    file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${zydis_root}/unpack)
    file(GLOB unpacked ${zydis_root}/unpack/*/src/Decoder.c)
    if(NOT unpacked)
        message(FATAL_ERROR "Zydis for mingw-w64: ${tarball} holds no src/Decoder.c")
    endif()
    get_filename_component(unpacked ${unpacked} DIRECTORY)
    get_filename_component(unpacked ${unpacked} DIRECTORY)
    file(RENAME ${unpacked} ${ZYDIS_SOURCE_DIR})
    # The apt state served this fetch only; its indexes are most of its 20 MB.
    file(REMOVE_RECURSE ${zydis_root}/unpack ${zydis_apt})
endfunction()

zydis_require_package(libzydis-dev zydis_version)
zydis_require_package(libzycore-dev zycore_version)
set(ZYDIS_SOURCE_DIR ${zydis_root}/zydis-${zydis_version})
if(NOT EXISTS ${ZYDIS_SOURCE_DIR}/src/Decoder.c)
    message(STATUS "Zydis for mingw-w64: fetching Debian's source package zydis ${zydis_version} (Zycore headers ${zycore_version})")
    zydis_fetch_source(${zydis_version})
endif()
# A folder of Zycore's headers alone: /usr/include itself would shadow mingw-w64's headers.
set(ZYCORE_INCLUDE_DIR ${zydis_root}/zycore-include)
if(NOT EXISTS ${ZYCORE_INCLUDE_DIR}/Zycore/Zycore.h)
    file(COPY /usr/include/Zycore DESTINATION ${ZYCORE_INCLUDE_DIR})
endif()
