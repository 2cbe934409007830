/*
 * Runs SerialQueue on the test thread's event loop and checks the order of its tasks, where their
 * failures go and what its destruction leaves behind. A task is a callable that returns a future;
 * the queue calls the next one once that future has ended, and hands the caller a future of its
 * own for each task. Because that follow-up needs a turn of the event loop, the tests wait with
 * waitFinished, which spins the loop, and use failureOf on futures that have ended. Gates and
 * semaphores hold a task open so a test can choose the moment it ends.
 */
#include "core/base/serial_queue.h"

#include <QPromise>
#include <QSemaphore>
#include <QtConcurrent>
#include <QtTest>
#include <memory>
#include <stdexcept>

using namespace vexo;

namespace {

// Polls while the event loop runs. Blocking in waitForFinished here would starve the follow-ups
// that start the next task. After ten seconds it gives up and returns false, so a stuck queue
// fails the test instead of hanging it.
bool waitFinished(const QFuture<void>& f)
{
    QElapsedTimer t;
    t.start();
    while (!f.isFinished() && t.elapsed() < 10000)
        QTest::qWait(1);
    return f.isFinished();
}

// waitForFinished throws the exception stored in the future, and its text is the result; an empty
// text means success. The call blocks without running the event loop, so the future should have
// ended before.
QString failureOf(QFuture<void> f)
{
    try {
        f.waitForFinished();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace

class TestSerialQueue : public QObject {
    Q_OBJECT
private slots:
    void tasksRunOneAfterAnother();
    void failuresStayWithTheirTask();
    void tailCompletesWhenAllEnded();
    void destroyedQueueRunsNothingMore_data();
    void destroyedQueueRunsNothingMore();
};

void TestSerialQueue::tasksRunOneAfterAnother()
{
    SerialQueue queue;
    QStringList log;
    // The counters are atomic because worker threads change them; the log is written by the
    // callables themselves, outside the workers.
    std::atomic<int> running { 0 };
    std::atomic<int> maxRunning { 0 };
    QList<QFuture<void>> futures;
    for (int i = 0; i < 5; ++i) {
        futures << queue.enqueue([&, i]() {
            log << QStringLiteral("start %1").arg(i);
            return QtConcurrent::run([&, i]() {
                const int now = ++running;
                maxRunning = std::max(maxRunning.load(), now);
                QThread::msleep(i == 0 ? 30 : 2); // the first is the slowest
                --running;
            });
        });
    }
    // An idle queue starts its first task at once; the others wait.
    QCOMPARE(log, QStringList { "start 0" });
    // The running task counts as pending too: one running and four waiting make five.
    QCOMPARE(queue.pending(), 5);
    for (const auto& f : futures)
        QVERIFY(waitFinished(f));
    QCOMPARE(maxRunning.load(), 1);
    QCOMPARE(log, (QStringList { "start 0", "start 1", "start 2", "start 3", "start 4" }));
    QCOMPARE(queue.pending(), 0);
}

void TestSerialQueue::failuresStayWithTheirTask()
{
    SerialQueue queue;
    // Three ways to fail: the callable throws before it returns a future, the worker throws later,
    // and a future is returned that has already ended with an exception.
    auto throwsOnCall = queue.enqueue([]() -> QFuture<void> { throw std::runtime_error("call failed"); });
    auto failsLater = queue.enqueue([]() {
        return QtConcurrent::run(
            []() { throw QUnhandledException(std::make_exception_ptr(std::runtime_error("x"))); });
    });
    auto rejected = queue.enqueue([]() {
        QPromise<void> p;
        p.start();
        p.setException(std::make_exception_ptr(std::runtime_error("rejected")));
        p.finish();
        return p.future();
    });
    bool ran = false;
    // This task is last in line, so waiting for it also means the three failing ones have ended,
    // and it shows that they did not stop the queue.
    auto fine = queue.enqueue([&]() {
        ran = true;
        return QtConcurrent::run([]() {});
    });
    QVERIFY(waitFinished(fine));
    QCOMPARE(failureOf(throwsOnCall), QStringLiteral("call failed"));
    // The exception travels wrapped, so the test asks for some text rather than for "x".
    QVERIFY(!failureOf(failsLater).isEmpty());
    QCOMPARE(failureOf(rejected), QStringLiteral("rejected"));
    QVERIFY(ran);
    QCOMPARE(failureOf(fine), QString());
}

void TestSerialQueue::tailCompletesWhenAllEnded()
{
    SerialQueue queue;
    QVERIFY(queue.tail().isFinished());
    QPromise<void> gate;
    gate.start();
    // The gate keeps the first task open until the test finishes it, which holds back the throwing
    // task and the tail.
    queue.enqueue([&]() { return gate.future(); });
    queue.enqueue([]() -> QFuture<void> { throw std::runtime_error("no"); });
    // Taken after both tasks were added, so it stands for both. It ends without a failure although
    // the second task throws.
    const QFuture<void> tail = queue.tail();
    QTest::qWait(20);
    QVERIFY(!tail.isFinished());
    gate.finish();
    QVERIFY(waitFinished(tail));
    QCOMPARE(failureOf(tail), QString());
}

void TestSerialQueue::destroyedQueueRunsNothingMore_data()
{
    // What the first task is doing when the queue goes.
    QTest::addColumn<bool>("inWorker"); // a worker thread (else a promise of this thread)
    QTest::addColumn<bool>("endsBefore"); // it ends before the queue goes, its follow-up not yet run
    QTest::newRow("promise running") << false << false;
    QTest::newRow("worker running") << true << false;
    QTest::newRow("promise ended, follow-up pending") << false << true;
    QTest::newRow("worker ended, follow-up pending") << true << true;
}

void TestSerialQueue::destroyedQueueRunsNothingMore()
{
    QFETCH(bool, inWorker);
    QFETCH(bool, endsBefore);
    auto queue = std::make_unique<SerialQueue>();
    QPromise<void> gate;
    gate.start();
    QSemaphore release;
    // Kept outside the callable so that endFirst can join the thread later.
    QFuture<void> worker;
    QStringList called;
    QFuture<void> first = queue->enqueue([&]() {
        called << QStringLiteral("first");
        if (!inWorker)
            return gate.future();
        worker = QtConcurrent::run([&]() { release.acquire(); });
        return worker;
    });
    QFuture<void> second = queue->enqueue([&]() {
        called << QStringLiteral("second");
        return QtConcurrent::run([]() {});
    });
    QFuture<void> third = queue->enqueue([&]() -> QFuture<void> {
        called << QStringLiteral("third");
        throw std::runtime_error("never called");
    });
    const QFuture<void> tail = queue->tail();
    QCOMPARE(called, QStringList { "first" });

    auto endFirst = [&] {
        if (inWorker) {
            release.release();
            // The join also keeps the worker from outliving the semaphore it refers to, which is a
            // local of this test.
            worker.waitForFinished(); // without an event-loop turn
        } else {
            gate.finish();
        }
    };
    if (endsBefore)
        endFirst(); // the queue has not had a turn to see it
    queue.reset();
    if (!endsBefore)
        endFirst();
    QTest::qWait(50); // any follow-up still around would run now

    QCOMPARE(called, QStringList { "first" });
    // Even the first future is cancelled, although its work ended normally: it is the queue's own
    // future, and the follow-up that would have completed it went with the queue.
    for (const QFuture<void>& f : { first, second, third, tail }) {
        QVERIFY(f.isFinished());
        QVERIFY(f.isCanceled());
    }
}

QTEST_GUILESS_MAIN(TestSerialQueue)
#include "tst_serial_queue.moc"
