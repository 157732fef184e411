#include "widgets/OpeningClick.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QWidget>
#include <QWindow>
#include <map>
#include <optional>
#include <vector>

namespace tolva::widgets {

namespace {
// The top-level window a mouse event is for: the one Qt gives it to first, or the window
// of the widget it is then given to (or that a program gives it to directly).
QWindow* topLevelOf(QObject* watched)
{
    QWindow* window = nullptr;
    if (watched->isWindowType())
        window = static_cast<QWindow*>(watched);
    else if (watched->isWidgetType())
        window = static_cast<QWidget*>(watched)->window()->windowHandle();
    while (window && window->parent())
        window = window->parent();
    return window;
}

// Menus and tooltips open under a press by design, and a menu's item is picked by the
// release of that press.
bool takesTheRestOfItsClick(const QWindow& window)
{
    return window.type() == Qt::Popup || window.type() == Qt::ToolTip;
}

class OpeningClickFilter final : public QObject {
public:
    static constexpr const char* kName = "OpeningClickFilter";
    explicit OpeningClickFilter(QObject* parent) : QObject(parent) { setObjectName(QLatin1String(kName)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (watched->isWindowType())
                shown(static_cast<QWindow*>(watched));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            QWindow* window = topLevelOf(watched);
            // Qt gives a press to the window, then to the widget under the mouse and on to
            // its parents: the verdict on the first is the verdict on all.
            const Sighting sighting{event->type(), mouse->timestamp(), mouse->button(), mouse->globalPosition()};
            if (!window || sighting == m_pressSighting)
                return false;
            m_pressSighting = sighting;
            return press(window, *mouse);
        }
        case QEvent::MouseButtonRelease: {
            QWindow* window = topLevelOf(watched);
            return window && release(window, watched->isWidgetType(), static_cast<QMouseEvent*>(event)->button());
        }
        case QEvent::MouseMove: {
            QWindow* window = topLevelOf(watched);
            return window && dragHeldBack(window, watched->isWidgetType(), static_cast<QMouseEvent*>(event)->buttons());
        }
        default:
            return false;
        }
    }

private:
    struct Press {
        QPointer<QWindow> window;
        QPointF global;
        quint64 time = 0;
        Qt::MouseButton button = Qt::NoButton;
    };
    // A window shown since the last press, which was in another window, and that press.
    struct Opened {
        QPointer<QWindow> window;
        Press opening;
    };
    // Where a held button's press went, and whether it was held back there.
    struct Held {
        QPointer<QWindow> window;
        bool heldBack = false;
    };
    struct Sighting {
        QEvent::Type type = QEvent::None;
        quint64 time = 0;
        Qt::MouseButton button = Qt::NoButton;
        QPointF global;
        bool operator==(const Sighting&) const = default;
    };

    void shown(QWindow* window)
    {
        if (window->parent() || takesTheRestOfItsClick(*window) || !m_lastPress || m_lastPress->window == window)
            return;
        std::erase_if(m_opened, [&](const Opened& o) { return !o.window || o.window == window; });
        m_opened.push_back({window, *m_lastPress});
    }

    // A press, or a double click (Qt sends one after the press it follows; a program may
    // send one alone, as a press).
    bool press(QWindow* window, const QMouseEvent& event)
    {
        const Qt::MouseButton button = event.button();
        if (event.type() == QEvent::MouseButtonDblClick) {
            const auto held = m_held.find(button);
            if (held != m_held.end() && held->second.window == window)
                return held->second.heldBack;
        }
        bool continuesTheOpeningClick = false;
        for (const Opened& o : m_opened)
            if (o.window == window)
                continuesTheOpeningClick = continues(o.opening, event);
        // Whatever becomes of it, a press is the last one any window was shown after.
        m_opened.clear();
        m_held[button] = {window, continuesTheOpeningClick};
        if (!continuesTheOpeningClick)
            m_lastPress = Press{window, event.globalPosition(), event.timestamp(), button};
        return continuesTheOpeningClick;
    }

    // The rest of a click whose press was held back is held back wherever it goes. One whose
    // press went to another window is held back where it would reach a widget of this one;
    // Qt itself most often gives it to the widget that took the press.
    bool restOfAnotherClick(const Held& held, QWindow* window, bool toWidget) const
    {
        return held.heldBack || (toWidget && held.window != window && !takesTheRestOfItsClick(*window));
    }

    bool release(QWindow* window, bool toWidget, Qt::MouseButton button)
    {
        const auto held = m_held.find(button);
        if (held == m_held.end())
            return false;
        const bool heldBack = restOfAnotherClick(held->second, window, toWidget);
        // Done with once it reaches a widget (or is held back on its way).
        if (toWidget || heldBack)
            m_held.erase(held);
        return heldBack;
    }

    bool dragHeldBack(QWindow* window, bool toWidget, Qt::MouseButtons buttons) const
    {
        for (const auto& [button, held] : m_held)
            if ((buttons & button) && restOfAnotherClick(held, window, toWidget))
                return true;
        return false;
    }

    // Whether a press continues the click that opened the window: the same button, soon
    // enough and near enough to make a double click of it. An event without a time (one a
    // program made) continues nothing.
    static bool continues(const Press& opening, const QMouseEvent& event)
    {
        if (event.button() != opening.button || event.timestamp() == 0 || opening.time == 0 ||
            event.timestamp() < opening.time)
            return false;
        const QStyleHints* hints = QGuiApplication::styleHints();
        return event.timestamp() - opening.time < quint64(hints->mouseDoubleClickInterval()) &&
               (event.globalPosition() - opening.global).manhattanLength() < hints->startDragDistance();
    }

    std::optional<Press> m_lastPress;
    std::vector<Opened> m_opened;
    std::map<Qt::MouseButton, Held> m_held;
    Sighting m_pressSighting;
};
} // namespace

void InstallOpeningClickFilter()
{
    if (!qApp || qApp->findChild<QObject*>(QLatin1String(OpeningClickFilter::kName), Qt::FindDirectChildrenOnly))
        return;
    // The application owns it.
    qApp->installEventFilter(new OpeningClickFilter(qApp));
}

OpeningClickGuard::OpeningClickGuard(QWidget* widget) : QObject(widget)
{
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

bool OpeningClickGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton)
            m_armed = true;
        return !m_armed;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return !m_armed;
    case QEvent::ContextMenu:
        return !m_armed && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse;
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace tolva::widgets
