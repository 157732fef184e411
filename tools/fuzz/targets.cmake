# The fuzz targets: name, source, committed seed folder, and the library the target needs
# (model: the model alone, with the picture codec below it; audio, song, media: the sound
# library; player, mixer: the sound library with the sample Wave.dat; script: the script
# windows and the embedded resources; decoder: the instruction decoder and our opcode
# table).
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
  "tileattributes|TileAttributesFuzz|tests/model/corpus/tileattributes|model"
  "tscfile|TscFileFuzz|tests/model/corpus/tscfile|model"
  "synthra|SynthraFuzz|tests/audio/corpus/synthra|audio"
  "decoder|DecoderFuzz|tests/modhost/corpus/decoder|decoder"
  "basegametables|BaseGameTablesFuzz|tests/model/corpus/basegametables|model"
  "brelodysong|BrelodySongFuzz|tests/audio/corpus/brelodysong|song"
  "tsc_check|TscCheckFuzz|tests/script/corpus|script"
  "mapopen|MapOpenFuzz|tests/model/corpus/mapopen|model"
  "picture|PictureFuzz|tests/model/corpus/picture|model"
  "songplay|SongPlayFuzz|tests/audio/corpus/songplay|player"
  "musicfile|MusicFileFuzz|tests/audio/corpus/musicfile|media"
  "modcommands|ModCommandsFuzz|tests/model/corpus/modcommands|script"
  "packersettings|PackerSettingsFuzz|tests/model/corpus/packersettings|model"
  "textpreview|TextPreviewFuzz|tests/script/corpus-preview|script"
  "eventselector|EventSelectorFuzz|tests/script/corpus-events|script"
  "commanddetails|CommandDetailsFuzz|tests/script/corpus-details|script"
  "mixer|MixerFuzz|tests/audio/corpus/mixer|mixer"
  "scripthighlighter|ScriptHighlighterFuzz|tests/script/corpus-highlighter|script"
  "tableimport|TableImportFuzz|tests/model/corpus/tableimport|model")
