<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" tiledversion="1.10.2" name="terrain" tilewidth="16" tileheight="16" tilecount="8" columns="4">
 <image source="../terrain.png" width="64" height="32"/>
 <tile id="3">
  <properties>
   <property name="water" value="true"/>
  </properties>
 </tile>
 <tile id="6">
  <properties>
   <property name="loot" value="gold"/>
   <property name="amount" value="50"/>
  </properties>
 </tile>
</tileset>
