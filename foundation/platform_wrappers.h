#pragma once
// Two wrappers of platform objects: drawing text without antialiasing, and a new
// XML document.

#include <QDomDocument>
#include <memory>

class QPainter;

namespace vellumite {

// Makes the painter's font draw without antialiasing.
void SetCanvasFontQuality(QPainter& aCanvas);

// A new, empty XML document that declares XML version "1.0". The caller's
// reference keeps it alive.
std::shared_ptr<QDomDocument> CreateXMLDocument();

} // namespace vellumite
