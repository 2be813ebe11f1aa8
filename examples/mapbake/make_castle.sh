#!/usr/bin/env bash
# Writes castle.tmx with the Tiled editor (Debian package tiled, run without
# a display): the map is typed in the editor's own form and saved by the
# editor, so the example is a map as users' editors write it. Its tileset is
# tilesets/terrain.tsx; templates/torch.tx, the object template its torches
# are instances of, is typed by hand in the editor's form, since the
# editor's command line cannot save a template.
#
# The castle stands in a group with its walls, their collision layer and
# its guards; mirrored and turned tiles (the editor's X, Y and Z keys) make
# the walls and the road.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
command -v tiled >/dev/null || { echo "make_castle.sh: needs the Tiled editor (apt-get install tiled)" >&2; exit 1; }
work=$(mktemp -d)
source=$(mktemp "$here/.castle-XXXXXX.tmx")
trap 'rm -rf "$work" "$source"' EXIT

# Flip bits of a tile id: 0x80000000 mirrors horizontally, 0x40000000
# vertically, 0x20000000 turns about the diagonal.
H=2147483648 V=1073741824 D=536870912
t() { echo $(($1 + ${2:-0})); }
row() { local IFS=,; echo "$*"; }

cat >"$source" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="10" height="8" tilewidth="16" tileheight="16" infinite="0" nextlayerid="8" nextobjectid="8">
 <properties>
  <property name="music" value="castle.ogg"/>
  <property name="title" value="Castle"/>
 </properties>
 <tileset firstgid="1" source="tilesets/terrain.tsx"/>
 <layer id="1" name="ground" width="10" height="8">
  <data encoding="csv">
$(row 1 1 1 1 1 1 1 1 1 1),
$(row 1 2 1 1 1 1 1 1 2 1),
$(row 1 1 1 1 1 1 1 1 1 1),
$(row 1 1 1 1 1 1 1 1 1 1),
$(row 1 1 1 1 1 1 1 1 1 1),
$(row 1 1 1 1 3 $(t 3 $H) 1 1 1 1),
$(row 4 4 4 4 5 $(t 5 $H) 4 4 4 4),
$(row 1 1 1 1 $(t 3 $V) $(t 3 $((H + V))) 1 1 1 1)
</data>
 </layer>
 <group id="2" name="castle">
  <layer id="3" name="walls" width="10" height="8">
   <data encoding="csv">
$(row 0 0 0 0 0 0 0 0 0 0),
$(row 0 0 6 6 6 6 6 6 0 0),
$(row 0 0 $(t 6 $((H + D))) 0 0 0 0 $(t 6 $D) 0 0),
$(row 0 0 $(t 6 $((H + D))) 0 7 0 0 $(t 6 $D) 0 0),
$(row 0 0 6 6 0 0 6 6 0 0),
$(row 0 0 0 0 0 0 0 0 0 0),
$(row 0 0 0 0 0 0 0 0 0 0),
$(row 0 0 0 0 0 0 0 0 0 0)
</data>
  </layer>
  <layer id="4" name="collision" width="10" height="8">
   <data encoding="csv">
$(row 0 0 0 0 0 0 0 0 0 0),
$(row 0 0 2 2 2 2 2 2 0 0),
$(row 0 0 2 0 0 0 0 2 0 0),
$(row 0 0 2 0 0 0 0 2 0 0),
$(row 0 0 2 2 0 0 2 2 0 0),
$(row 0 0 0 0 0 0 0 0 0 0),
$(row 0 0 0 0 0 0 0 0 0 0),
$(row 0 0 0 0 0 0 0 0 0 0)
</data>
  </layer>
  <objectgroup id="5" name="guards">
   <object id="1" name="gatekeeper" type="npc" x="64" y="80">
    <properties>
     <property name="says" value="Halt!"/>
    </properties>
   </object>
   <object id="2" name="archer" type="npc" x="112" y="32"/>
  </objectgroup>
 </group>
 <objectgroup id="6" name="lights">
  <object id="3" template="templates/torch.tx" x="48" y="16"/>
  <object id="4" template="templates/torch.tx" x="112" y="16"/>
  <object id="5" template="templates/torch.tx" name="brazier" x="80" y="48">
   <properties>
    <property name="colour" value="white"/>
    <property name="radius" type="int" value="5"/>
   </properties>
  </object>
 </objectgroup>
</map>
XML
HOME=$work XDG_CONFIG_HOME=$work XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=offscreen \
  tiled --export-map tmx "$source" "$here/castle.tmx"
echo "wrote $here/castle.tmx"
