#include "engine/rtspplist.h"

#include "core/binaryplistcheck.h"

#include <QString>

#include <plist/plist.h>

#include <memory>

namespace rtspplist {

namespace {

struct PlistFree {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};
using Plist = std::unique_ptr<void, PlistFree>;

QByteArray toBinary(plist_t root)
{
    char *data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    QByteArray body(data, int(length));
    if (data)
        plist_to_bin_free(data);
    return body;
}

QByteArray streamsBody(plist_t stream)
{
    Plist root(plist_new_dict());
    plist_t streams = plist_new_array();
    plist_array_append_item(streams, stream);
    plist_dict_set_item(static_cast<plist_t>(root.get()), "streams", streams);
    return toBinary(static_cast<plist_t>(root.get()));
}

void setData(plist_t dict, const char *key, const QByteArray &value)
{
    plist_dict_set_item(dict, key, plist_new_data(value.constData(), uint64_t(value.size())));
}

Plist parse(const QByteArray &body)
{
    plist_t root = nullptr;
    // libplist expands shared references into a tree: a small list from
    // the receiver must not be able to describe a huge one.
    if (!body.isEmpty() && binaryplist::isWithinBudget(body))
        plist_from_bin(body.constData(), uint32_t(body.size()), &root);
    return Plist(root);
}

// The item of a dictionary node, or null when the node is no dictionary.
plist_t dictItem(plist_t node, const char *key)
{
    if (!node || plist_get_node_type(node) != PLIST_DICT)
        return nullptr;
    return plist_dict_get_item(node, key);
}

int decimalString(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return 0;
    uint64_t length = 0;
    const char *text = plist_get_string_ptr(node, &length);
    if (!text)
        return 0;
    bool ok = false;
    const int value = QString::fromUtf8(text, int(length)).toInt(&ok, 10);
    return ok ? value : 0;
}

int port(plist_t node)
{
    if (!node || plist_get_node_type(node) != PLIST_UINT)
        return 0;
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return value <= 65535 ? int(value) : 0;
}

} // namespace

QByteArray videoBody(const VideoStream &s)
{
    plist_t stream = plist_new_dict();
    plist_dict_set_item(stream, "type", plist_new_uint(110));
    plist_dict_set_item(stream, "windowStream", plist_new_bool(1));
    if (s.window8upVersion)
        plist_dict_set_item(stream, "window8upVersion", plist_new_bool(1));
    if (s.extendScreen)
        plist_dict_set_item(stream, "extend_screen", plist_new_bool(1));
    setData(stream, "machine_name", s.machineName);
    setData(stream, "machine_ip", s.machineIp);
    setData(stream, "machine_mac_address", s.machineMac);
    plist_dict_set_item(stream, "showKeyboardMenu", plist_new_bool(1));
    plist_dict_set_item(stream, "allkeyboard", plist_new_bool(1));
    return streamsBody(stream);
}

QByteArray audioBody()
{
    plist_t stream = plist_new_dict();
    plist_dict_set_item(stream, "type", plist_new_uint(96));
    plist_dict_set_item(stream, "audioFormat", plist_new_uint(0x1000000));
    return streamsBody(stream);
}

bool readVideoReply(const QByteArray &body, ReceiverVideo *video)
{
    const Plist root = parse(body);
    plist_t dict = static_cast<plist_t>(root.get());
    plist_t width = dictItem(dict, "casting_win_width");
    plist_t height = dictItem(dict, "casting_win_height");
    plist_t rate = dictItem(dict, "Framerate");
    plist_t feature = dictItem(dict, "feature");
    if (!width || !height || !rate || !feature)
        return false;
    video->width = decimalString(width);
    video->height = decimalString(height);
    video->frameRate = decimalString(rate);
    video->feature = decimalString(feature);
    return true;
}

ReceiverPorts readAudioReply(const QByteArray &body)
{
    ReceiverPorts ports;
    const Plist root = parse(body);
    plist_t streams = dictItem(static_cast<plist_t>(root.get()), "streams");
    if (!streams || plist_get_node_type(streams) != PLIST_ARRAY || plist_array_get_size(streams) < 1)
        return ports;
    plist_t stream = plist_array_get_item(streams, 0);
    ports.dataPort = port(dictItem(stream, "dataPort"));
    ports.controlPort = port(dictItem(stream, "controlPort"));
    plist_t mouse = dictItem(stream, "mousePort");
    ports.hasMousePort = mouse != nullptr;
    ports.mousePort = port(mouse);
    return ports;
}

} // namespace rtspplist
