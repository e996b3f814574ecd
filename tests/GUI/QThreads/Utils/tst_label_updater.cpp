/*
 * Tests LabelUpdater, the rotator that sends the fact texts from the shared facts() list one per
 * interval and then deletes itself. The texts are checked against a fixed set. One run at a 1 ms
 * interval must send every fact once, in the order of the updater's text_list. With a ten-minute
 * interval, the first fact must still arrive at once. Constructing any updater reshuffles the list
 * that facts() returns, so order-sensitive checks copy text_list before starting. The last test
 * proves a later constructor's reshuffle leaves a running updater's sequence whole.
 */
#include "GUI/QThreads/Utils/label_updater.h"
#include "GUI/facts.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestLabelUpdater : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void facts_are_exact();
    void sends_every_fact_once_in_shuffled_order();
    void first_fact_goes_out_at_once();
    void next_screens_rotator_leaves_a_running_one_alone();
};

void TestLabelUpdater::facts_are_exact()
{
    // Line breaks and the spaces beside them belong to the texts.
    const QStringList expected{
        "Интересный факт! А вы знали, что на Юпитере регулярно \nидут алмазные дожди?",
        "Интересный факт! А вы знали, что алмазы могут гореть?",
        "Интересный факт! А вы знали, что ежедневно 60 человек\nстановятся долларовыми миллионерами?",
        "Интересный факт! А вы знали, что в мире всего \n7 процентов левшей?",
        "Интересный факт! А вы знали, что Саудовская Аравия не имеет рек?",
        "Интересный факт! А вы знали, что Ладожское озера является\nсамым большим в Европе?",
        "Интересный факт! А вы знали, что за год на Землю падает\nдо 500 кг марсианского метеорита?",
        "Интересный факт! А вы знали, что кошки спят\n больше половины своей жизни?",
        "Интересный факт! А вы знали, что правое лёгкое человека\n вмещает больше воздуха, чем левое?",
        "Интересный факт! А вы знали, что китайский язык является самым\n популярным в мире?",
        "Интересный факт! А вы знали, что во Вселенной больше звёзд,\nчем песчинок на всех пляжах Земли?",
    };
    // Both lists are sorted before comparing, because constructing a rotator reshuffles the shared
    // list and the order here depends on which tests ran first.
    QStringList stored = facts();
    QStringList wanted = expected;
    stored.sort();
    wanted.sort();
    QCOMPARE(stored, wanted);
}

void TestLabelUpdater::sends_every_fact_once_in_shuffled_order()
{
    auto *updater = new LabelUpdater();
    // The rotator shuffles the shared list itself: the new order holds for the whole process.
    QCOMPARE(updater->text_list, facts());
    // Snapshot taken before start; the received sequence must equal it exactly, which proves each
    // fact went out once and none was skipped or repeated.
    const QStringList order = updater->text_list;
    // A 1 ms pause lets the whole list go out well inside the 10 s wait below.
    updater->set_interval_for_tests(std::chrono::milliseconds(1));

    QStringList received;
    // The local receiver is the connection's context, so the connection goes away with it when the
    // test returns.
    QObject receiver;
    // The QPointer turns null when the updater deletes itself, which is how the end of its run is
    // seen once start_owned is called.
    const QPointer<LabelUpdater> alive(updater);
    connect(updater, &LabelUpdater::update_signal, &receiver, [&received](const QString &text) { received << text; });
    updater->start_owned();
    QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 10000); // ends by itself and deletes itself
    // Lets any emission still waiting in the event queue reach the lambda before the comparison.
    QCoreApplication::processEvents();
    QCOMPARE(received, order);
}

void TestLabelUpdater::first_fact_goes_out_at_once()
{
    auto *updater = new LabelUpdater();
    // With ten minutes between facts, only a fact sent before any pause can arrive within the 10 s
    // wait.
    updater->set_interval_for_tests(std::chrono::minutes(10));
    QStringList received;
    QObject receiver;
    const QPointer<LabelUpdater> alive(updater);
    connect(updater, &LabelUpdater::update_signal, &receiver, [&received](const QString &text) { received << text; });
    updater->start_owned();
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
    QCOMPARE(received.first(), updater->text_list.first());
    // Still alive means it is sitting in the long pause, not finished.
    QVERIFY(alive);
    // Destroying it (as the application's end does) interrupts the long pause instead of hanging.
    delete alive.data();
}

void TestLabelUpdater::next_screens_rotator_leaves_a_running_one_alone()
{
    // A second screen's rotator shuffles the shared list while the first one is half-way through.
    auto *first = new LabelUpdater();
    // At 40 ms per fact, enough remain after the third for the second rotator to be built mid-run.
    first->set_interval_for_tests(std::chrono::milliseconds(40));
    QStringList received;
    QObject receiver;
    const QPointer<LabelUpdater> first_alive(first);
    connect(first, &LabelUpdater::update_signal, &receiver, [&received](const QString &text) { received << text; });
    first->start_owned();
    QTRY_VERIFY_WITH_TIMEOUT(received.size() >= 3, 10000);

    // Building this one reshuffles the shared list; its own text_list shows the new order.
    const auto second = std::make_unique<LabelUpdater>();
    QCOMPARE(second->text_list, facts());

    // The first still sends every fact once.
    QTRY_VERIFY_WITH_TIMEOUT(first_alive.isNull(), 10000);
    QCoreApplication::processEvents();
    // Sorted comparison: the first rotator keeps its own sequence, so only completeness and the
    // absence of duplicates are checked here.
    QStringList all = facts();
    all.sort();
    received.sort();
    QCOMPARE(received, all);
}

// Runs with a core application only; none of these tests needs widgets.
QTEST_GUILESS_MAIN(TestLabelUpdater)
#include "tst_label_updater.moc"
