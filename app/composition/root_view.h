#pragma once

// The app's root view: it holds the root state container, hands the themes, language and
// text direction to the toolkit whenever one of their choices changes, installs the
// app-wide input scopes once, shows the router's pages and, once after its first frame,
// runs the start-up steps.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/provider_container.h"
#include "platform/router_view.h"
#include "shared/widgets/store_unavailable_view.h"

namespace varnek {

class BootSequence;
class CaretToEndOnFocusScope;
class FirstPasswordPrompt;
class OnScreenKeyboardScope;
class RouterView;

class RootView : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        std::vector<ProviderOverride> overrides;
        // Run once after the first frame; nullptr runs nothing.
        const BootSequence* afterFirstFrame = nullptr;
        // Run each time the app comes back to the foreground; nullptr runs nothing.
        const BootSequence* whenResumed = nullptr;
    };

    explicit RootView(Options options, QWidget* parent = nullptr);
    ~RootView() override;

    ProviderContainer& container() { return *m_container; }
    RouterView* routerView() const { return m_routerView; }
    // Shown instead of the pages while the store's file cannot be opened; else null.
    StoreUnavailableView* storeUnavailableView() const { return m_storeUnavailable; }
    // True once the start-up steps have been started.
    bool startedBootSteps() const { return m_firstFrameDone; }

    // What the app does as it leaves or regains the foreground: coming back runs the
    // resume steps, going to the background empties the picture cache. Called for the
    // application's state changes.
    void applicationStateChanged(Qt::ApplicationState state);

    // The language code of a locale choice ("ar_MA" → "ar").
    static QString canonicalLanguage(const QString& locale);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyLook();
    void afterFirstFrame();
    void storeOpeningChanged();

    std::unique_ptr<ProviderContainer> m_container;
    const BootSequence* m_afterFirstFrame = nullptr;
    const BootSequence* m_whenResumed = nullptr;
    Qt::ApplicationState m_appState = Qt::ApplicationActive;
    QPointer<RouterView> m_routerView;
    QPointer<QWidget> m_lockWrapper;
    QPointer<StoreUnavailableView> m_storeUnavailable;
    QPointer<OnScreenKeyboardScope> m_keyboardScope;
    QPointer<CaretToEndOnFocusScope> m_caretScope;
    QPointer<FirstPasswordPrompt> m_firstPassword;
    std::vector<ProviderSubscription> m_subscriptions;
    bool m_firstFrameDone = false;
    bool m_firstFrameScheduled = false;
    bool m_systemDark = false;
};

} // namespace varnek
