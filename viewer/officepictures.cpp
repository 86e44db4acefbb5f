/*
 * Replaces linked pictures in an open office document by embedded ones. For each drawing page the
 * graphic shapes are collected first; then each shape's name is read as a file address, the file
 * is loaded through memory, and a new shape with that picture takes the old one's position and
 * size. Shapes whose name leads to no readable local picture stay untouched and are not counted.
 */
#include "viewer/officepictures.h"

#include <com/sun/star/awt/Point.hpp>
#include <com/sun/star/awt/Size.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/drawing/XShape.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/graphic/GraphicProvider.hpp>
#include <com/sun/star/graphic/XGraphic.hpp>
#include <com/sun/star/graphic/XGraphicProvider.hpp>
#include <com/sun/star/io/SequenceInputStream.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>

#include <QFile>
#include <QUrl>

#include <vector>

using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace kestiexp {

namespace {

// The picture read afresh from its file: a picture the office loaded
// through a link stays linked whatever shape holds it.
Reference<css::graphic::XGraphic> pictureOf(const Reference<css::uno::XComponentContext> &context,
                                            const OUString &url)
{
    const QUrl address = QUrl(QString::fromUtf16(url.getStr(), url.getLength()));
    if (!address.isLocalFile())
        return {};
    QFile file(address.toLocalFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const css::uno::Sequence<sal_Int8> data(reinterpret_cast<const sal_Int8 *>(bytes.constData()),
                                            sal_Int32(bytes.size()));
    // The provider gets the bytes as an input stream and no URL, so the resulting graphic has no
    // address it could stay linked to.
    css::beans::PropertyValue stream;
    stream.Name = "InputStream";
    stream.Value <<= css::io::SequenceInputStream::createStreamFromSequence(context, data);
    return css::graphic::GraphicProvider::create(context)->queryGraphic(
        css::uno::Sequence<css::beans::PropertyValue>(&stream, 1));
}

} // namespace

int embedLinkedPictures(const Reference<css::lang::XComponent> &doc,
                        const Reference<css::uno::XComponentContext> &context)
{
    // Both interfaces are asked of the document itself: one reaches its drawing pages, the other
    // creates shapes that belong to this document. A document that lacks either is left unchanged
    // and counts as 0.
    Reference<css::drawing::XDrawPagesSupplier> supplier(doc, UNO_QUERY);
    Reference<css::lang::XMultiServiceFactory> factory(doc, UNO_QUERY);
    if (!supplier.is() || !factory.is())
        return 0;
    Reference<css::container::XIndexAccess> pages(supplier->getDrawPages(), UNO_QUERY_THROW);
    const OUString graphicShape("com.sun.star.drawing.GraphicObjectShape");
    int embedded = 0;
    for (sal_Int32 p = 0; p < pages->getCount(); ++p) {
        Reference<css::drawing::XShapes> shapes(pages->getByIndex(p), UNO_QUERY);
        if (!shapes.is())
            continue;
        // Shapes are gathered before any is replaced. Adding and removing during the index loop
        // would shift the positions: after removing index 2, the former index 3 would become 2 and
        // be skipped, and the new shapes at the end would be visited too.
        std::vector<Reference<css::drawing::XShape>> pictures;
        for (sal_Int32 i = 0; i < shapes->getCount(); ++i) {
            Reference<css::lang::XServiceInfo> info(shapes->getByIndex(i), UNO_QUERY);
            if (info.is() && info->supportsService(graphicShape))
                pictures.emplace_back(info, UNO_QUERY);
        }
        for (const Reference<css::drawing::XShape> &old : pictures) {
            // The spreadsheet names a linked picture by its address.
            OUString name;
            Reference<css::beans::XPropertySet>(old, UNO_QUERY_THROW)->getPropertyValue("Name") >>= name;
            const Reference<css::graphic::XGraphic> graphic = pictureOf(context, name);
            if (!graphic.is())
                continue;   // not a file here: left as it is
            // A new shape holds the picture itself; the old one only its link.
            Reference<css::drawing::XShape> shape(factory->createInstance(graphicShape), UNO_QUERY_THROW);
            // The new shape joins the page before its position, size and picture are set, and the
            // old one is removed last, since its geometry is still read here. The replacement is
            // appended to the page's shapes and does not take over the old index or name.
            shapes->add(shape);
            shape->setPosition(old->getPosition());
            shape->setSize(old->getSize());
            Reference<css::beans::XPropertySet>(shape, UNO_QUERY_THROW)->setPropertyValue("Graphic", css::uno::Any(graphic));
            shapes->remove(old);
            ++embedded;
        }
    }
    // Counts replacements over all pages, so 0 also stands for a document that had nothing to
    // embed.
    return embedded;
}

} // namespace kestiexp
