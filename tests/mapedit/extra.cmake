# The preview tests load the built stand-in game and its sample mod.
add_dependencies(${exe} tolva_game_files)
