#include "core/net/cancel_token.h"

#include <QSignalSpy>
#include <QTest>

using vexo::net::CancelToken;

class TstCancelToken : public QObject {
    Q_OBJECT
private slots:
    void onlyFirstCancelCounts()
    {
        CancelToken t;
        QSignalSpy spy(&t, &CancelToken::cancelled);
        QVERIFY(!t.isCancelled());
        QVERIFY(t.reason().isEmpty());
        t.cancel(QStringLiteral("superseded"));
        t.cancel(QStringLiteral("later"));
        QVERIFY(t.isCancelled());
        QCOMPARE(t.reason(), QStringLiteral("superseded"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("superseded"));
    }

    void linkedTokenFollowsParent()
    {
        CancelToken parent;
        CancelToken inner;
        CancelToken grandChild;
        inner.linkTo(&parent);
        grandChild.linkTo(&inner);
        QSignalSpy spy(&grandChild, &CancelToken::cancelled);
        parent.cancel(QStringLiteral("superseded"));
        QVERIFY(inner.isCancelled());
        QCOMPARE(grandChild.reason(), QStringLiteral("superseded"));
        QCOMPARE(spy.count(), 1);
    }

    void innerCancelLeavesParentAlone()
    {
        CancelToken parent;
        CancelToken inner;
        inner.linkTo(&parent);
        inner.cancel(QStringLiteral("time limit"));
        QVERIFY(!parent.isCancelled());
        parent.cancel(QStringLiteral("superseded"));
        QCOMPARE(inner.reason(), QStringLiteral("time limit")); // first reason stays
    }

    void linkingToCancelledParentCancelsAtOnce()
    {
        CancelToken parent;
        parent.cancel(QStringLiteral("closed"));
        CancelToken inner;
        inner.linkTo(&parent);
        QVERIFY(inner.isCancelled());
        QCOMPARE(inner.reason(), QStringLiteral("closed"));
    }

    void parentDestroyedFirstIsHarmless()
    {
        CancelToken inner;
        {
            CancelToken parent;
            inner.linkTo(&parent);
        }
        QVERIFY(!inner.isCancelled());
        inner.cancel(QStringLiteral("x"));
        QVERIFY(inner.isCancelled());
    }
};

QTEST_GUILESS_MAIN(TstCancelToken)
#include "tst_cancel_token.moc"
