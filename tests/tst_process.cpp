#include "support.h"
class T : public FormsFixture { Q_OBJECT };
PUSTIFILM_TEST_MAIN(T)
#include "tst_process.moc"
