# Run by cpack once the files are in its staging folder, before it packs them: every folder
# readable by all, as a Debian package's folders must be, whatever the umask of the build.
file(CHMOD_RECURSE "${CPACK_TEMPORARY_DIRECTORY}"
     DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                           WORLD_READ WORLD_EXECUTE)
