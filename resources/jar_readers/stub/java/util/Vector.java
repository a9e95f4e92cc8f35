package java.util;

public class Vector {
    public Vector() {}
    public Vector(int initialCapacity) {}
    public final native int size();
    public final native boolean isEmpty();
    public final native Object elementAt(int index);
    public final native Object firstElement();
    public final native Object lastElement();
    public final native void setElementAt(Object obj, int index);
    public final native void removeElementAt(int index);
    public final native void insertElementAt(Object obj, int index);
    public final native void addElement(Object obj);
    public final native boolean removeElement(Object obj);
    public final native void removeAllElements();
    public final native int indexOf(Object elem);
}
