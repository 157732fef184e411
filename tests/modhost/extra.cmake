# The tests load the built stand-in game and mod libraries.
add_dependencies(${exe} tolva_game_files)
