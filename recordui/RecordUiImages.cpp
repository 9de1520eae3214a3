#include "recordui/RecordUiImages.h"

// The resources are compiled into this static library, so they must be registered by hand.
static void InitRecordUiImages()
{
    Q_INIT_RESOURCE(recordui_images);
}

QIcon RecordUiImage(const QString& name)
{
    static const bool registered = [] {
        InitRecordUiImages();
        return true;
    }();
    (void)registered;
    return QIcon(QStringLiteral(":/recordui/") + name);
}
