#include "support/reader_hand_over.h"

#include "vl_lib/com/driver/com_driver.h"
#include "vl_lib/com/entry/com.h"
#include "vl_lib/com/entry/port_work.h"

void ReaderHandOver::atOnce(ComDriver &driver)
{
    auto forward = driver.framer().onHoldLimit;
    if (!forward)
        return;
    driver.framer().onHoldLimit = [forward](qsizetype) { forward(1); };
    forward(1);
}

void ReaderHandOver::atOnce(Com &com)
{
    com.inPort([](PortWork &work) {
        if (work.driver())
            atOnce(*work.driver());
    });
}

qsizetype ReaderHandOver::buffered(Com &com)
{
    qsizetype size = 0;
    com.inPort([&size](PortWork &work) {
        if (work.driver())
            size = work.driver()->framer().buffer().size();
    });
    return size;
}

void ReaderHandOver::flush(Com &com)
{
    com.inPort([](PortWork &work) {
        if (work.driver())
            work.driver()->framer().flush();
    });
}
