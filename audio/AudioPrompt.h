#pragma once
// The audio code's one way to show a message box: it knows no widgets, so the application
// installs a handler at start-up that asks through its prompt layer. Without one the box is
// not shown (the console line that goes with every such box is printed either way).
#include <functional>
#include <string>

namespace tolva::audio {

// text, caption; the box has an OK button only.
using AudioMessageHandler = std::function<void(const std::string& text, const std::string& caption)>;

// Installs the handler (an empty one removes it); returns the previous one.
AudioMessageHandler SetAudioMessageHandler(AudioMessageHandler handler);
void ShowAudioMessage(const std::string& text, const std::string& caption);

} // namespace tolva::audio
