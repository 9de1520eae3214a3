#!/usr/bin/env bash
# Draws the record library's 16 x 16 images into resources/images (ImageMagick). The PNGs are
# committed; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")/../resources/images"

# A yellow folder with a darker tab and outline.
convert -size 16x16 xc:none \
  -fill '#e0a800' -stroke '#8a6400' -draw 'polygon 1,3 6,3 7,5 14,5 14,6 1,6' \
  -fill '#ffd43b' -stroke '#8a6400' -draw 'rectangle 1,6 14,13' \
  -strip BITMAP_FOLDER.png

# A grey dotted line: a record without a picture of its own.
convert -size 16x16 xc:none -fill '#808080' \
  -draw 'point 2,8' -draw 'point 4,8' -draw 'point 6,8' -draw 'point 8,8' \
  -draw 'point 10,8' -draw 'point 12,8' -draw 'point 14,8' \
  -strip BITMAP_EMPTY.png

# Green arrows on white.
convert -size 16x16 xc:white -fill '#2e9e2e' -stroke '#1b6b1b' \
  -draw 'polygon 8,2 14,8 10,8 10,14 6,14 6,8 2,8' -strip BITMAP_ARROW_UP.png
convert -size 16x16 xc:white -fill '#2e9e2e' -stroke '#1b6b1b' \
  -draw 'polygon 8,14 14,8 10,8 10,2 6,2 6,8 2,8' -strip BITMAP_ARROW_DOWN.png
