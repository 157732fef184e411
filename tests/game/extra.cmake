# The tests load the built stand-in game and mod libraries and start the game.
add_dependencies(${exe} tolva_game_files)
target_compile_definitions(${exe} PRIVATE TOLVA_GAME_OUTPUT_DIR="${TOLVA_GAME_OUTPUT_DIR}")
