package javax.microedition.lcdui;

import java.util.ArrayList;
import java.util.List;

/** Test double: records the strings drawn, each with its y position. */
public class Graphics {
    public static final int HCENTER = 1, VCENTER = 2, LEFT = 4, RIGHT = 8, TOP = 16;
    public final List<String> strings = new ArrayList<>();
    public final List<String> lines = new ArrayList<>();   // text lines drawn with drawSubstring
    public final List<Integer> lineWidths = new ArrayList<>();

    public void setColor(int rgb) {}
    public void setFont(Font font) {}
    public void fillRect(int x, int y, int w, int h) {}
    public void setClip(int x, int y, int w, int h) {}
    public void drawImage(Image img, int x, int y, int anchor) {}

    public void drawString(String s, int x, int y, int anchor) {
        strings.add(s);
    }

    public void drawSubstring(String s, int offset, int len, int x, int y, int anchor) {
        String line = s.substring(offset, offset + len);
        lines.add(line);
        lineWidths.add(x + Font.getDefaultFont().stringWidth(line));
    }
}
