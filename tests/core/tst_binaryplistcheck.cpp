// The look at a binary property list before libplist reads it: lists of any
// ordinary shape pass, lists whose expanded tree would pass the node budget
// (shared references that double at every level, a cycle) or whose tables
// point outside the data are refused.
#include "core/binaryplistcheck.h"

#include <QtTest>

#include <plist/plist.h>

#include <vector>

namespace {

// Writes binary property lists object by object, for shapes libplist
// itself would never write (shared and cyclic references, broken tables).
class ListWriter {
public:
    // Each add returns the new object's number.
    int integer(quint8 value) { return add(QByteArray("\x10", 1) + char(value)); }
    int text(const QByteArray &ascii) { return add(char(0x50 | ascii.size()) + ascii); }
    int array(const std::vector<int> &refs) { return add(container(0xA0, refs)); }
    int dict(const std::vector<int> &keys, const std::vector<int> &values)
    {
        std::vector<int> refs = keys;
        refs.insert(refs.end(), values.begin(), values.end());
        QByteArray object = container(0xD0, refs);
        // The count of a dictionary is its number of pairs.
        if (keys.size() < 15)
            object[0] = char(0xD0 | keys.size());
        return add(object);
    }
    // The list with top as its top object; objectCount overrides the count
    // in the trailer when given.
    QByteArray bytes(int top, qint64 objectCount = -1) const
    {
        QByteArray out = "bplist00";
        QByteArray table;
        for (const QByteArray &object : m_objects) {
            table += char((out.size() >> 8) & 0xFF);
            table += char(out.size() & 0xFF);
            out += object;
        }
        const int tableOffset = out.size();
        out += table;
        QByteArray trailer(6, '\0');
        trailer += char(2); // offset size
        trailer += char(2); // reference size
        trailer += be64(objectCount < 0 ? m_objects.size() : objectCount);
        trailer += be64(top);
        trailer += be64(tableOffset);
        return out + trailer;
    }

private:
    static QByteArray be64(qint64 v)
    {
        QByteArray b(8, '\0');
        for (int i = 0; i < 8; ++i)
            b[7 - i] = char((v >> (8 * i)) & 0xFF);
        return b;
    }
    static QByteArray container(quint8 marker, const std::vector<int> &refs)
    {
        QByteArray object;
        if (refs.size() < 15) {
            object += char(marker | refs.size());
        } else {
            object += char(marker | 0x0F);
            object += QByteArray("\x11", 1) + char((refs.size() >> 8) & 0xFF) + char(refs.size() & 0xFF);
        }
        for (int r : refs)
            object += char((r >> 8) & 0xFF) + QByteArray(1, char(r & 0xFF));
        return object;
    }
    int add(const QByteArray &object)
    {
        m_objects.push_back(object);
        return int(m_objects.size()) - 1;
    }
    std::vector<QByteArray> m_objects;
};

// levels arrays, each naming the next one twice, over one integer: the tree
// a reader builds has 2^levels leaves.
QByteArray doubling(int levels)
{
    ListWriter w;
    int next = w.integer(7);
    for (int i = 0; i < levels; ++i)
        next = w.array({next, next});
    return w.bytes(next);
}

QByteArray fromLibplist(plist_t root)
{
    char *data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    QByteArray bytes(data, int(length));
    plist_to_bin_free(data);
    plist_free(root);
    return bytes;
}

} // namespace

class TestBinaryPlistCheck : public QObject {
    Q_OBJECT
private slots:
    void lists_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("accepted");

        plist_t reply = plist_new_dict();
        for (const char *key : {"casting_win_width", "casting_win_height", "Framerate", "feature"})
            plist_dict_set_item(reply, key, plist_new_string("1920"));
        QTest::newRow("a video SETUP reply") << fromLibplist(reply) << true;
        plist_t streams = plist_new_array();
        plist_t stream = plist_new_dict();
        plist_dict_set_item(stream, "dataPort", plist_new_uint(6000));
        plist_dict_set_item(stream, "mousePort", plist_new_uint(51050));
        plist_array_append_item(streams, stream);
        plist_t audio = plist_new_dict();
        plist_dict_set_item(audio, "streams", streams);
        QTest::newRow("an audio SETUP reply") << fromLibplist(audio) << true;

        // 2^11 leaves and 2^11 - 1 arrays: 4095 nodes, within the budget;
        // one level more is not, nor are the 2^24 of a 164-byte list.
        QTest::newRow("11 doubling levels") << doubling(11) << true;
        QTest::newRow("12 doubling levels") << doubling(12) << false;
        QTest::newRow("24 doubling levels") << doubling(24) << false;

        ListWriter many;
        std::vector<int> items;
        for (int i = 0; i < 300; ++i)
            items.push_back(many.integer(quint8(i)));
        QTest::newRow("an array of 300") << many.bytes(many.array(items)) << true;

        ListWriter cycle;
        const int self = cycle.array({1});
        cycle.array({self});
        QTest::newRow("a cycle") << cycle.bytes(self) << false;

        ListWriter dangling;
        dangling.integer(1);
        QTest::newRow("a reference past the objects") << [&] {
            const int top = dangling.array({0, 5});
            return dangling.bytes(top);
        }() << false;

        ListWriter keys;
        const int k = keys.text("k");
        const int v = keys.integer(1);
        const int top = keys.dict({k}, {v});
        QTest::newRow("a dictionary") << keys.bytes(top) << true;
        QTest::newRow("top object past the objects") << keys.bytes(7) << false;
        QTest::newRow("more objects than bytes") << keys.bytes(top, 1000000) << false;
        const QByteArray good = keys.bytes(top);
        QTest::newRow("cut trailer") << good.left(good.size() - 4) << false;
        QTest::newRow("no header") << QByteArray("xplist00") + good.mid(8) << false;
        QByteArray tableOutside = good;
        tableOutside[tableOutside.size() - 1] = char(0xF0); // offset table past the end
        QTest::newRow("offset table outside") << tableOutside << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void lists()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, accepted);
        QCOMPARE(binaryplist::isWithinBudget(list), accepted);
        if (accepted) {
            // What passes is a list libplist reads.
            plist_t root = nullptr;
            plist_from_bin(list.constData(), uint32_t(list.size()), &root);
            QVERIFY(root);
            plist_free(root);
        }
    }
};

QTEST_GUILESS_MAIN(TestBinaryPlistCheck)
#include "tst_binaryplistcheck.moc"
