// The settings screens in the program's own root window, without the home
// screen: the settings page over a small catalogue, and optionally one of
// its dialogs or pages opened at start, for looking at them.
//   vexo_settings_harness [--show parental|parental-unlocked|code|adult|subtitles|motion|
//       hide-live|hide-movie|about|clear|theme] [--parental on:<code>|on|off]
#include "core/i18n/app_language.h"
#include "core/i18n/translations.h"
#include "core/shell/motion_state.h"
#include "core/shell/parental_gate.h"
#include "core/shell/root_state.h"
#include "core/storage/storage_service.h"
#include "library/parental_dialogs.h"
#include "library/settings_page_state.h"
#include "library_fixture.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QTimer>
#include <cstdio>

using namespace vexo;

// Sets up storage, motion, language and the parental gate by hand, loads the root window with a
// test page as its home page, and opens the dialog or page named by --show after a short delay.
// The stored protection is written before the gate reads its flag, and everything QML refers to is
// in place before AppRoot.qml loads. The settings page state gets its content from a fixed
// catalogue, while its preferences come from the real store. The prompts object serves both the
// gate and the direct calls in the timer.
int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("VEXO Player Pro"));
    QGuiApplication::setOrganizationName(QStringLiteral("VEXO"));
    QGuiApplication::setApplicationVersion(QStringLiteral("2.0.0"));

    QCommandLineParser args;
    args.addOption({ QStringLiteral("show"), QStringLiteral("what to open"), QStringLiteral("what") });
    args.addOption(
        { QStringLiteral("parental"), QStringLiteral("stored protection"), QStringLiteral("state") });
    // Ends the program itself on --help or an unknown option, which happens here before the store
    // has been opened or changed.
    args.process(app);

    StorageService& storage = StorageService::instance();
    storage.init();
    const QString parental = args.value(QStringLiteral("parental"));
    // "on:2580" stores the code 2580, and plain "on" stores an empty one, since section() finds
    // nothing after a colon. Without the option neither branch runs and the stored protection
    // stays as it was.
    if (parental.startsWith(QLatin1String("on"))) {
        storage.setParentalControl(true);
        storage.setParentalPin(parental.section(QLatin1Char(':'), 1));
    } else if (parental == QLatin1String("off")) {
        storage.setParentalControl(false);
        storage.setParentalPin(QString());
    }
    // Applied before the window loads, so the first screen already follows the stored setting.
    MotionState::instance()->setInitial(motionSettingFromStored(storage.motionEffects()));

    RootState* root = RootState::instance();
    // The connection below reports only later changes, so the current language has to be copied
    // once by hand.
    root->setLanguageCode(AppLanguage::instance()->code());
    QObject::connect(AppLanguage::instance(), &AppLanguage::codeChanged, root, &RootState::setLanguageCode);

    ParentalDialogs prompts;
    // The gate is given a plain pointer to a local object, which works because prompts lives until
    // main returns. loadFlag() follows the writes above so that the gate picks up the state given
    // on the command line.
    ParentalGate::instance()->setPrompts(&prompts);
    ParentalGate::instance()->loadFlag();

    const ItemList catalogue = test::libraryCatalogue();
    SettingsPageState::Services services;
    // The lambda holds its own reference to the shared catalogue, so it can be called at any time
    // and hands out the same items each time.
    services.content = [catalogue] { return test::loadedState(catalogue); };
    SettingsPageState settings(services);

    // Read from the source tree and not from the resources, so the harness runs only where that
    // tree is still in place.
    root->setHomePage(
        QUrl::fromLocalFile(QStringLiteral(VEXO_SOURCE_DIR "/tests/library/SettingsHarness.qml")));
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    // Set before load(), because the bindings look the name up while the page is being created.
    // The settings object is declared before the engine and so is destroyed after it, which means
    // no binding outlives it.
    engine.rootContext()->setContextProperty(QStringLiteral("harnessSettings"), &settings);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Vexo/Shell/qml/AppRoot.qml")));
    // load() returns nothing; a failure shows only as an empty list of root objects.
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "the root window did not load\n");
        return 1;
    }

    if (QObject* window = engine.rootObjects().first()) {
        window->setProperty("width", 1920);
        window->setProperty("height", 1080);
    }

    const QString show = args.value(QStringLiteral("show"));
    // The settings object is the timer's context, so the call is dropped if that object is gone.
    // An empty or unknown name matches no branch and leaves the plain settings page.
    QTimer::singleShot(800, &settings, [&settings, &prompts, show] {
        if (show == QLatin1String("parental"))
            settings.openParentalControlDialog();
        else if (show == QLatin1String("parental-unlocked"))
            [](StorageService& store) -> QCoro::Task<> {
                // The store comes in as a parameter and not as a capture: the closure is a
                // temporary that dies at the first suspension, while parameters are kept in the
                // coroutine's frame. The dialog lives in that frame too, until exec() has
                // finished.
                ParentalSettingsDialog dialog(
                    store, *ParentalGate::instance(), store.parentalControlEnabled(), store.hasParentalPin());
                co_await dialog.exec();
            }(StorageService::instance());
        else if (show == QLatin1String("code"))
            prompts.askParentalPin();
        else if (show == QLatin1String("adult"))
            prompts.confirmAdult();
        else if (show == QLatin1String("subtitles"))
            settings.openSubtitleStyleDialog();
        else if (show == QLatin1String("motion"))
            settings.chooseMotionSetting();
        else if (show == QLatin1String("hide-live"))
            settings.openHideCategoriesPage(QStringLiteral("live"), vexo::tr(u"nav.live"));
        else if (show == QLatin1String("hide-movie"))
            settings.openHideCategoriesPage(QStringLiteral("movie"), vexo::tr(u"nav.movies"));
        else if (show == QLatin1String("about"))
            settings.activate(14);
        else if (show == QLatin1String("theme"))
            settings.activate(6);
        else if (show == QLatin1String("clear"))
            settings.clearWatchProgress(QStringLiteral("movie"));
    });
    return app.exec();
}
