#include <QTest>
class TestTJFrame : public QObject { Q_OBJECT };
QTEST_MAIN(TestTJFrame)
#include "test_TJFrame.moc"
