#pragma once

#include <gst/gst.h>

#include <QImage>
#include <QString>

// Helpers shared by the GStreamer-backed parts of the platform layer.
namespace platform::gst {

// Initialises GStreamer once per process; any thread.
void ensureInitialised();

// The text of an error or warning message: its own message and, when the debug text names one, the reason.
QString messageText(GstMessage* message);

// A new element of the factory added to the bin; null when it is not installed, and then, unless error already
// holds a reason, error names it.
GstElement* addElement(GstElement* bin, const char* factory, QString* error);

// A copy of the sample's picture; the sample must be video/x-raw, format=RGB. Null when it is not.
QImage rgbImage(GstSample* sample);

// Owns one reference to a GStreamer object.
template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* object) : m_object(object) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& o) noexcept : m_object(o.release()) {}
    Ref& operator=(Ref&& o) noexcept
    {
        if (this != &o) {
            reset();
            m_object = o.release();
        }
        return *this;
    }

    T* get() const { return m_object; }
    T* release()
    {
        T* o = m_object;
        m_object = nullptr;
        return o;
    }
    void reset(T* object = nullptr)
    {
        if (m_object)
            unref(m_object);
        m_object = object;
    }
    explicit operator bool() const { return m_object != nullptr; }

private:
    static void unref(GstCaps* c) { gst_caps_unref(c); }
    static void unref(GstSample* s) { gst_sample_unref(s); }
    static void unref(GstMessage* m) { gst_message_unref(m); }
    static void unref(GstStructure* s) { gst_structure_free(s); }
    template <typename U>
    static void unref(U* o) { gst_object_unref(o); }

    T* m_object = nullptr;
};

}
