/*
 * Wraps the element of a capture source that implements GstColorBalance, holding one reference to
 * it that copies share and the destructor releases. list and set go through that interface,
 * finding channels by their labels.
 */
#include "platform/CaptureControls.h"

#include "platform/GstSupport.h"

#include <gst/video/colorbalance.h>

#include <algorithm>

namespace platform {

namespace {

// Returns the first channel whose label equals the name byte for byte; the channel list belongs to
// the element and is not freed here.
GstColorBalanceChannel* channelNamed(GstColorBalance* balance, const QString& name)
{
    const QByteArray label = name.toUtf8();
    for (const GList* c = gst_color_balance_list_channels(balance); c; c = c->next) {
        auto* channel = GST_COLOR_BALANCE_CHANNEL(c->data);
        if (label == channel->label)
            return channel;
    }
    return nullptr;
}

}

CaptureControls::CaptureControls(GstElement* source)
{
    if (!source)
        return;
    // Either branch leaves m_balance with a reference of its own: gst_bin_get_by_interface returns
    // one, and the element itself is referenced here. A bin without the interface leaves it null.
    if (GST_IS_COLOR_BALANCE(source))
        m_balance = GST_ELEMENT(gst_object_ref(source));
    else if (GST_IS_BIN(source))
        m_balance = gst_bin_get_by_interface(GST_BIN(source), GST_TYPE_COLOR_BALANCE);
}

CaptureControls::~CaptureControls()
{
    if (m_balance)
        gst_object_unref(m_balance);
}

CaptureControls::CaptureControls(const CaptureControls& other)
    : m_balance(other.m_balance ? GST_ELEMENT(gst_object_ref(other.m_balance)) : nullptr)
{
}

CaptureControls& CaptureControls::operator=(const CaptureControls& other)
{
    if (this != &other) {
        GstElement* previous = m_balance;
        m_balance = other.m_balance ? GST_ELEMENT(gst_object_ref(other.m_balance)) : nullptr;
        if (previous)
            gst_object_unref(previous);
    }
    return *this;
}

std::vector<CaptureControl> CaptureControls::list() const
{
    std::vector<CaptureControl> controls;
    if (!m_balance)
        return controls;
    auto* balance = GST_COLOR_BALANCE(m_balance);
    for (const GList* c = gst_color_balance_list_channels(balance); c; c = c->next) {
        auto* channel = GST_COLOR_BALANCE_CHANNEL(c->data);
        controls.push_back({QString::fromUtf8(channel->label), channel->min_value, channel->max_value,
            gst_color_balance_get_value(balance, channel)});
    }
    return controls;
}

bool CaptureControls::isEmpty() const
{
    return !m_balance || !gst_color_balance_list_channels(GST_COLOR_BALANCE(m_balance));
}

bool CaptureControls::set(const QString& name, int value) const
{
    if (!m_balance)
        return false;
    auto* balance = GST_COLOR_BALANCE(m_balance);
    GstColorBalanceChannel* channel = channelNamed(balance, name);
    if (!channel)
        return false;
    // Out-of-range values are clamped, not refused: with a range of 0 to 255, a value of 300 sets
    // 255 and still returns true.
    gst_color_balance_set_value(balance, channel, std::clamp(value, channel->min_value, channel->max_value));
    return true;
}

}
