# The same tests again on screens of 1.5 and 2 screen dots per logical dot: Qt takes the
# factor from the environment when the program's QApplication is made, so each factor is a
# run of its own (the plain run is the screen of one dot per logical dot).
foreach(factor 1.5 2)
  gtest_discover_tests(${exe}
    TEST_PREFIX "scale${factor}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_SCALE_FACTOR=${factor}")
endforeach()
# The hosted NPC sprites load the built stand-in game and its sample mod.
add_dependencies(${exe} tolva_game_files)
