# install rules
install(TARGETS twirlo twirlo-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
