# The fuzz targets: name, source, committed seed folder, and what else the target needs
# (model: the model alone; audio: the synthesizer; decoder: the instruction decoder and our
# opcode table; song: the song reader; script: the syntax check with the colouring scanner;
# picture: the model with the picture codec; player: the song reader and player with the
# sample Wave.dat; media: the media players and the music front end).
set(TOLVA_FUZZ_TARGETS
  "modfile|ModFileFuzz|tests/model/corpus/modfile|model"
  "compiledmap|CompiledMapFuzz|tests/model/corpus/compiledmap|model"
  "character|CharacterFuzz|tests/model/corpus/character|model"
  "catalogue|CatalogueFuzz|tests/model/corpus/catalogue|model"
  "settings|SettingsFuzz|tests/model/corpus/settings|model"
  "qvm|QvmFuzz|tests/model/corpus/qvm|model"
  "qve|QveFuzz|tests/model/corpus/qve|model"
  "qvpr|QvprFuzz|tests/model/corpus/qvpr|model"
  "qvn|QvnFuzz|tests/model/corpus/qvn|model"
  "npctable|NpcTableFuzz|tests/model/corpus/npctable|model"
  "tiletypes|TileTypesFuzz|tests/model/corpus/tiletypes|model"
  "synthra|SynthraFuzz|tests/audio/corpus/synthra|audio"
  "decoder|DecoderFuzz|tests/modhost/corpus/decoder|decoder"
  "basegametables|BaseGameTablesFuzz|tests/model/corpus/basegametables|model"
  "brelodysong|BrelodySongFuzz|tests/audio/corpus/brelodysong|song"
  "tsc_check|TscCheckFuzz|tests/script/corpus|script"
  "mapopen|MapOpenFuzz|tests/model/corpus/mapopen|model"
  "picture|PictureFuzz|tests/model/corpus/picture|picture"
  "songplay|SongPlayFuzz|tests/audio/corpus/songplay|player"
  "musicfile|MusicFileFuzz|tests/audio/corpus/musicfile|media"
  "modcommands|ModCommandsFuzz|tests/model/corpus/modcommands|script"
  "packersettings|PackerSettingsFuzz|tests/model/corpus/packersettings|model")
