#include "app/MusicCommands.h"

#include "app/TolvaEditorDlg.h"
#include "audio/BrelodyPlayer.h"
#include "audio/MusicFrontEnd.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/ui.h"
#include "widgets/ShownLine.h"
#include "widgets/WidgetHelpers.h"

#include <QListWidget>
#include <QPushButton>

using namespace tolva::widgets;
using namespace tolva::audio;

namespace tolva::app {

namespace {
void OnPlayMusic(CTolvaEditorDlg& window)
{
    auto* button = window.findChild<QPushButton*>(idName(mainwnd::IDC_PLAY_MUSIC));
    auto* list = window.findChild<QListWidget*>(idName(mainwnd::IDC_MUSIC_LIST));
    if (!button || !list)
        return;
    // Only the sequenced song counts: a music file, once started, plays on and the button
    // keeps its text.
    if (IsMusicPlaying()) {
        BrelodyStop();
        button->setText(QStringLiteral("Play Music"));
        return;
    }
    const int selected = shownline::of(*list);
    if (selected < 0) {
        tolva::ui::messageBox(&window, QStringLiteral("Select a piece of music first."), QStringLiteral("Error"));
        return;
    }
    tolva::fs::clearLastReadFailure();
    PlayModMusic(selected);
    // A song refused for its size is no silent failure: the box says which file and why.
    if (!IsMusicPlaying() && tolva::fs::lastReadFailure() == tolva::fs::FileProblem::TooLarge) {
        tolva::ui::messageBox(&window, tolva::text::fromPath(tolva::fs::lastRefusalMessage()), QStringLiteral("Error"),
                              tolva::ui::Buttons::Ok, tolva::ui::Icon::Error);
        return;
    }
    if (IsMusicPlaying())
        button->setText(QStringLiteral("Stop Music"));
}
} // namespace

void InstallMusicCommands(CTolvaEditorDlg& window)
{
    window.SetCommandHandler(mainwnd::IDC_PLAY_MUSIC, [&window] { OnPlayMusic(window); });
}

} // namespace tolva::app
