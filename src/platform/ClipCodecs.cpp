/*
 * Finds the GStreamer video encoders whose output avimux accepts, describes an encoder's
 * changeable properties for a settings screen, and creates a configured encoder from ClipOptions.
 * Candidates are matched by overlapping each encoder's static source pad templates with avimux's
 * video sink template. A throwaway instance of each candidate shows which of the known quality,
 * data-rate and key-frame properties it has. createClipEncoder maps these generic options onto
 * whichever property names the encoder has, converting units and clamping into each range, then
 * applies free-form settings by name last.
 */
#include "platform/ClipCodecs.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// GStreamer's JPEG encoder factory: kept even when its class lacks "Video", named "Motion JPEG"
// and sorted first.
const QString kMotionJpeg = QStringLiteral("jpegenc");

// The properties by which encoders take a data rate, and how many bytes per second one unit is.
struct RateProperty {
    const char* name;
    double bytesPerUnit;
};
// target-bitrate is in bits per second (1/8 byte a unit) and bitrate in kilobits (125 bytes a
// unit). For example, 250000 bytes/s becomes target-bitrate 2000000 or bitrate 2000. The first
// property the encoder has is used.
constexpr RateProperty kRateProperties[] = {{"target-bitrate", 1.0 / 8}, {"bitrate", 1000.0 / 8}};
// The properties by which encoders take the greatest distance between key frames, in frames.
constexpr const char* kKeyFrameProperties[] = {"keyframe-max-dist", "key-int-max", "keyframe-max-distance", "gop-size"};

bool hasAnyProperty(GObject* object, std::initializer_list<const char*> names)
{
    // Counts only properties that can be written, since a read-only one cannot take a setting.
    return std::any_of(names.begin(), names.end(), [object](const char* n) {
        GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(object), n);
        return spec && (spec->flags & G_PARAM_WRITABLE);
    });
}

// Sets a numeric property from a value in the property's own units, clamped into its range.
void setNumber(GObject* object, const char* name, double value)
{
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(object), name);
    if (!spec || !(spec->flags & G_PARAM_WRITABLE))
        return;
    GValue v = G_VALUE_INIT;
    g_value_init(&v, spec->value_type);
    // Only int, uint, float and double properties are set; any other type is left unchanged.
    switch (G_TYPE_FUNDAMENTAL(spec->value_type)) {
    case G_TYPE_INT: {
        auto* s = G_PARAM_SPEC_INT(spec);
        // Rounded first, then clamped in long, so a value beyond the int range lands on the
        // property's bound.
        g_value_set_int(&v, int(std::clamp(std::lround(value), long(s->minimum), long(s->maximum))));
        break;
    }
    case G_TYPE_UINT: {
        auto* s = G_PARAM_SPEC_UINT(spec);
        // Clamped as double, so a negative value becomes the minimum instead of wrapping around as
        // an unsigned number.
        g_value_set_uint(&v, guint(std::clamp(double(std::llround(value)), double(s->minimum), double(s->maximum))));
        break;
    }
    case G_TYPE_FLOAT: {
        auto* s = G_PARAM_SPEC_FLOAT(spec);
        g_value_set_float(&v, float(std::clamp(value, double(s->minimum), double(s->maximum))));
        break;
    }
    case G_TYPE_DOUBLE: {
        auto* s = G_PARAM_SPEC_DOUBLE(spec);
        g_value_set_double(&v, std::clamp(value, s->minimum, s->maximum));
        break;
    }
    default:
        g_value_unset(&v);
        return;
    }
    g_object_set_property(object, name, &v);
    g_value_unset(&v);
}

// The quality property's range, to which 0..100 is scaled.
void setQuality(GObject* object, int quality)
{
    GParamSpec* spec = g_object_class_find_property(G_OBJECT_GET_CLASS(object), "quality");
    if (!spec)
        return;
    // Properties that are not numeric keep 0..100 here, and setNumber then ignores them.
    double low = 0;
    double high = 100;
    if (G_IS_PARAM_SPEC_INT(spec)) {
        low = G_PARAM_SPEC_INT(spec)->minimum;
        high = G_PARAM_SPEC_INT(spec)->maximum;
    } else if (G_IS_PARAM_SPEC_UINT(spec)) {
        low = G_PARAM_SPEC_UINT(spec)->minimum;
        high = G_PARAM_SPEC_UINT(spec)->maximum;
    } else if (G_IS_PARAM_SPEC_FLOAT(spec)) {
        low = G_PARAM_SPEC_FLOAT(spec)->minimum;
        high = G_PARAM_SPEC_FLOAT(spec)->maximum;
    } else if (G_IS_PARAM_SPEC_DOUBLE(spec)) {
        low = G_PARAM_SPEC_DOUBLE(spec)->minimum;
        high = G_PARAM_SPEC_DOUBLE(spec)->maximum;
    }
    // For example, quality 85 on an int range of 0..63 gives 53.55, which setNumber rounds to 54.
    setNumber(object, "quality", low + (high - low) * std::clamp(quality, 0, 100) / 100.0);
}

bool avimuxTakes(GstElementFactory* encoder, GstCaps* muxerVideo)
{
    // Source templates of ANY are skipped, since they would match every muxer without saying
    // anything about the output.
    for (const GList* t = gst_element_factory_get_static_pad_templates(encoder); t; t = t->next) {
        auto* tmpl = static_cast<GstStaticPadTemplate*>(t->data);
        if (tmpl->direction != GST_PAD_SRC)
            continue;
        gst::Ref<GstCaps> caps(gst_static_caps_get(&tmpl->static_caps));
        if (caps && !gst_caps_is_any(caps.get()) && gst_caps_can_intersect(caps.get(), muxerVideo))
            return true;
    }
    return false;
}

gst::Ref<GstCaps> avimuxVideoCaps()
{
    gst::Ref<GstElementFactory> mux(gst_element_factory_find("avimux"));
    if (!mux)
        return {};
    for (const GList* t = gst_element_factory_get_static_pad_templates(mux.get()); t; t = t->next) {
        auto* tmpl = static_cast<GstStaticPadTemplate*>(t->data);
        // The first sink template whose name begins with "video" supplies the caps.
        if (tmpl->direction == GST_PAD_SINK && QByteArray(tmpl->name_template).startsWith("video"))
            return gst::Ref<GstCaps>(gst_static_caps_get(&tmpl->static_caps));
    }
    return {};
}

}

std::vector<ClipCodec> clipCodecs()
{
    gst::ensureInitialised();
    gst::Ref<GstCaps> muxerVideo = avimuxVideoCaps();
    if (!muxerVideo)
        return {};
    // The list holds references and is released with gst_plugin_feature_list_free after the loop.
    GList* factories = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_VIDEO_ENCODER, GST_RANK_NONE);
    std::vector<ClipCodec> codecs;
    for (GList* f = factories; f; f = f->next) {
        auto* factory = GST_ELEMENT_FACTORY(f->data);
        // Picture encoders (PNG) are video encoders too, but only JPEG is a clip codec.
        const QString klass = QString::fromUtf8(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS));
        const QString id = QString::fromUtf8(GST_OBJECT_NAME(factory));
        // Keeps an encoder whose class says Video, or the JPEG encoder, and only when avimux
        // accepts its output.
        if ((!klass.contains(QLatin1String("Video")) && id != kMotionJpeg) || !avimuxTakes(factory, muxerVideo.get()))
            continue;
        // Created only to read its properties; the Ref drops it at the end of the iteration.
        gst::Ref<GstElement> element(gst_element_factory_create(factory, nullptr));
        if (!element)
            continue;
        gst_object_ref_sink(element.get());
        GObject* object = G_OBJECT(element.get());
        ClipCodec codec;
        codec.factory = id;
        const QString longName = id == kMotionJpeg
            ? QStringLiteral("Motion JPEG")
            : QString::fromUtf8(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME));
        // The factory id in brackets tells apart encoders that share a long name.
        codec.name = QStringLiteral("%1 (%2)").arg(longName, id);
        codec.about =
            QStringLiteral("%1\n%2\n%3")
                .arg(QString::fromUtf8(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_LONGNAME)),
                    QString::fromUtf8(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_DESCRIPTION)),
                    QString::fromUtf8(gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_AUTHOR)));
        codec.quality = hasAnyProperty(object, {"quality"});
        codec.dataRate = hasAnyProperty(object, {kRateProperties[0].name, kRateProperties[1].name});
        codec.keyFrames = hasAnyProperty(
            object, {kKeyFrameProperties[0], kKeyFrameProperties[1], kKeyFrameProperties[2], kKeyFrameProperties[3]});
        codecs.push_back(codec);
    }
    gst_plugin_feature_list_free(factories);
    // Motion JPEG comes first, then the rest sort by display name.
    std::sort(codecs.begin(), codecs.end(), [](const ClipCodec& a, const ClipCodec& b) {
        if ((a.factory == kMotionJpeg) != (b.factory == kMotionJpeg))
            return a.factory == kMotionJpeg;
        return a.name < b.name;
    });
    return codecs;
}

std::vector<EncoderSetting> encoderSettings(const QString& factory)
{
    gst::ensureInitialised();
    gst::Ref<GstElement> encoder(gst_element_factory_make(factory.toUtf8().constData(), nullptr));
    if (!encoder)
        return {};
    gst_object_ref_sink(encoder.get());
    guint count = 0;
    GParamSpec** specs = g_object_class_list_properties(G_OBJECT_GET_CLASS(encoder.get()), &count);
    std::vector<EncoderSetting> settings;
    for (guint i = 0; i < count; ++i) {
        GParamSpec* spec = specs[i];
        // Construct-only properties cannot be changed on an existing encoder, so they are left
        // out.
        const bool writable = (spec->flags & G_PARAM_WRITABLE) && !(spec->flags & G_PARAM_CONSTRUCT_ONLY);
        // What every element has (its name, its parent) is no setting of the encoder.
        if (!writable || spec->owner_type == GST_TYPE_OBJECT || spec->owner_type == GST_TYPE_ELEMENT)
            continue;
        EncoderSetting setting;
        setting.name = QString::fromUtf8(spec->name);
        setting.caption = QString::fromUtf8(g_param_spec_get_nick(spec));
        setting.about = QString::fromUtf8(g_param_spec_get_blurb(spec));
        GValue value = G_VALUE_INIT;
        g_value_init(&value, spec->value_type);
        // The value reported is the default of a freshly made encoder.
        g_object_get_property(G_OBJECT(encoder.get()), spec->name, &value);
        // Properties of other types, such as strings, flags or objects, are left out of the list.
        bool known = true;
        if (G_IS_PARAM_SPEC_INT(spec)) {
            setting.minimum = G_PARAM_SPEC_INT(spec)->minimum;
            setting.maximum = G_PARAM_SPEC_INT(spec)->maximum;
        } else if (G_IS_PARAM_SPEC_UINT(spec)) {
            setting.minimum = G_PARAM_SPEC_UINT(spec)->minimum;
            setting.maximum = G_PARAM_SPEC_UINT(spec)->maximum;
        } else if (G_IS_PARAM_SPEC_INT64(spec)) {
            // 64-bit bounds become double, so very large bounds lose precision.
            setting.minimum = double(G_PARAM_SPEC_INT64(spec)->minimum);
            setting.maximum = double(G_PARAM_SPEC_INT64(spec)->maximum);
        } else if (G_IS_PARAM_SPEC_UINT64(spec)) {
            setting.minimum = double(G_PARAM_SPEC_UINT64(spec)->minimum);
            setting.maximum = double(G_PARAM_SPEC_UINT64(spec)->maximum);
        } else if (G_IS_PARAM_SPEC_FLOAT(spec) || G_IS_PARAM_SPEC_DOUBLE(spec)) {
            setting.kind = EncoderSetting::Kind::Fraction;
            setting.minimum = G_IS_PARAM_SPEC_FLOAT(spec) ? G_PARAM_SPEC_FLOAT(spec)->minimum
                                                          : G_PARAM_SPEC_DOUBLE(spec)->minimum;
            setting.maximum = G_IS_PARAM_SPEC_FLOAT(spec) ? G_PARAM_SPEC_FLOAT(spec)->maximum
                                                          : G_PARAM_SPEC_DOUBLE(spec)->maximum;
        } else if (G_IS_PARAM_SPEC_BOOLEAN(spec)) {
            setting.kind = EncoderSetting::Kind::Switch;
        } else if (G_IS_PARAM_SPEC_ENUM(spec)) {
            setting.kind = EncoderSetting::Kind::Choice;
            GEnumClass* type = G_PARAM_SPEC_ENUM(spec)->enum_class;
            for (guint v = 0; v < type->n_values; ++v)
                setting.choices << QString::fromUtf8(type->values[v].value_nick);
        } else {
            known = false;
        }
        if (known) {
            if (setting.kind == EncoderSetting::Kind::Choice) {
                GEnumValue* current = g_enum_get_value(G_PARAM_SPEC_ENUM(spec)->enum_class, g_value_get_enum(&value));
                // Empty when the current value is not among the enum's listed values.
                setting.value = current ? QString::fromUtf8(current->value_nick) : QString();
            } else if (setting.kind == EncoderSetting::Kind::Switch) {
                setting.value = g_value_get_boolean(&value) ? QStringLiteral("true") : QStringLiteral("false");
            } else {
                // Numbers are shown in GLib's own text form for the value.
                gchar* text = g_strdup_value_contents(&value);
                setting.value = QString::fromUtf8(text);
                g_free(text);
            }
            settings.push_back(setting);
        }
        g_value_unset(&value);
    }
    g_free(specs);
    return settings;
}

namespace gst {

Ref<GstElement> createClipEncoder(const ClipOptions& options, double framesPerSecond, QString* error)
{
    ensureInitialised();
    // options.codec names the factory, as clipCodecs reports it in ClipCodec::factory.
    Ref<GstElement> encoder(gst_element_factory_make(options.codec.toUtf8().constData(), nullptr));
    if (!encoder) {
        if (error)
            *error = QStringLiteral("The video encoder \"%1\" is not installed.").arg(options.codec);
        return {};
    }
    gst_object_ref_sink(encoder.get());
    GObject* object = G_OBJECT(encoder.get());
    setQuality(object, options.quality);
    // Applied only for a positive rate, to the first rate property the encoder has.
    if (options.bytesPerSecond > 0)
        for (const RateProperty& p : kRateProperties)
            if (hasAnyProperty(object, {p.name})) {
                setNumber(object, p.name, options.bytesPerSecond / p.bytesPerUnit);
                break;
            }
    if (options.keyFrameSeconds > 0) {
        // For example, 2 seconds at 25 fps gives 50 frames; an unknown rate of 0 assumes 30 fps,
        // giving 60.
        const double frames = options.keyFrameSeconds * (framesPerSecond > 0 ? framesPerSecond : 30.0);
        for (const char* name : kKeyFrameProperties)
            if (hasAnyProperty(object, {name})) {
                setNumber(object, name, frames);
                break;
            }
    }
    // Applied last, so they override the quality, rate and key-frame values above. Names the
    // encoder lacks are skipped, and each value text is parsed into the property's own type.
    for (const auto& [name, value] : options.settings)
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(object), name.toUtf8().constData()))
            gst_util_set_object_arg(object, name.toUtf8().constData(), value.toUtf8().constData());
    return encoder;
}

}

}
